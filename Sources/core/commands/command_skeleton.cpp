// The shared steps of every board command: the Session (board mutex, the
// flush of a pending local packet, build, write, transaction, echo check)
// and the trace formatter of the command tables.
#include "core/commands/command_skeleton.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/commands/link_resync.h"
#include "core/commands/local_packet.h"

namespace crvn::cmd {

// With cap 0 nothing is written, not even the terminating zero.
size_t format_trace(char* out, size_t cap, const char* text, const uint32_t* values, size_t n) {
  if (cap == 0) return 0;
  size_t len = 0;
  size_t next = 0;
  // put keeps one byte for the terminating zero; once out is full, every later piece is dropped
  // without notice.
  auto put = [&](const char* s, size_t k) {
    const size_t room = cap - 1 - len;
    if (k > room) k = room;
    std::memcpy(out + len, s, k);
    len += k;
  };
  for (const char* p = text; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      const size_t k = q ? size_t(q - p) : std::strlen(p);
      put(p, k);
      p += k;
      continue;
    }
    if (p[1] == '%') {
      put("%", 1);
      p += 2;
      continue;
    }
    // One conversion: %[n$][flags][width]conv, conv one of d i u x X c.
    const char* q = p + 1;
    size_t index = next;
    const char* digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    // A '$' counts only after digits; otherwise the digits are a width, q goes back to them and
    // the sequential index advances. "%2$d" takes values[1] and leaves next unchanged.
    if (*q == '$' && q > digits) {
      // "%0$d" wraps the index past n, so its value is 0.
      index = size_t(std::strtoul(digits, nullptr, 10)) - 1;
      ++q;
    } else {
      q = digits;
      ++next;
    }
    char piece[16] = "%";
    size_t sl = 1;
    while (*q && std::strchr("-+ #0123456789", *q) && sl < sizeof piece - 3) piece[sl++] = *q++;
    const char conv = *q ? *q++ : 'd';
    // An unknown conversion letter is consumed but formatted as d; text ending right after '%'
    // also gives d.
    piece[sl++] = std::strchr("diuxXc", conv) ? conv : 'd';
    piece[sl] = 0;
    const uint32_t v = index < n ? values[index] : 0;
    char tmp[48];
    // d, i and c are passed as int and x, X and u as unsigned, the types snprintf expects for
    // them.
    int k = (piece[sl - 1] == 'd' || piece[sl - 1] == 'i' || piece[sl - 1] == 'c')
                ? std::snprintf(tmp, sizeof tmp, piece, static_cast<int>(v))
                : std::snprintf(tmp, sizeof tmp, piece, static_cast<unsigned>(v));
    // snprintf returns the untruncated length, so it is clamped to what tmp actually holds.
    if (k > 0) put(tmp, size_t(k) < sizeof tmp ? size_t(k) : sizeof tmp - 1);
    p = q;
  }
  out[len] = 0;
  return len;
}

void trace_add(trace::Line& line, const char* text, Values values) {
  char buf[1024];
  format_trace(buf, sizeof buf, text, values.begin(), values.size());
  line.add("%s", buf);
}

void trace(const char* text, Values values) {
  if (!trace::on()) return;
  trace::Line line;
  trace_add(line, text, values);
  line.emit();
}

void trace_values(const char* text, const uint32_t* values, size_t n) {
  if (!trace::on()) return;
  char buf[1024];
  format_trace(buf, sizeof buf, text, values, n);
  trace::Line line;
  line.add("%s", buf);
  line.emit();
}

// With no mutex or an invalid ticket, status is 0 and no local packet is flushed; BoardMutexLock
// releases only a mutex it owns.
Session::Session(uint32_t mutex_ms, Pending pending, const BoardTicket* ticket) : lock_(mutex_ms) {
  if (!lock_.owned() || (ticket != nullptr && !ticket->valid())) {
    status_ = 0;
    return;
  }
  // The flush's result becomes the status, so a failed flush is what the command returns.
  status_ = pending == Pending::kSend ? flush_local_packet_locked() : 1;
}

void Session::build(const Row& row, Values fields) {
  CommandPacket& p = packet();
  p.reset();
  p.add8(row.code);
  const uint32_t* v = fields.begin();
  // Each field takes its width from the row; a missing value is written as 0.
  for (uint8_t i = 0; i < row.fields.count; ++i) p.add(row.fields.width[i], i < fields.size() ? v[i] : 0);
}

int32_t Session::write() {
  const CommandPacket& p = packet();
  return write_to_board(p.data(), static_cast<uint32_t>(p.wire_size()));
}

int32_t Session::write_raw(size_t size) {
  // Clamped so the write never reads past the 4096-byte buffer.
  if (size > CommandPacket::kSize) size = CommandPacket::kSize;
  return write_to_board(packet().data(), static_cast<uint32_t>(size));
}

int32_t Session::transact(uint8_t code, uint32_t expected) {
  const CommandPacket& p = packet();
  const uint32_t ms = transfer_timeout_ms();
  // Kept so that reject_reply marks the link out of step with this transaction's code and length.
  shape_ = ReplyShape{code, expected};
  const int32_t r = transaction(p.data(), static_cast<uint32_t>(p.wire_size()), reply(), expected, ms, ms);
  if (r != 1) return r;
  // Position 1 is the echo after the count byte; after read8 the values follow.
  reply().reset_position();
  return reply().read8() == code ? 1 : reject_reply();
}

int32_t Session::reject_reply() {
  mark_out_of_step(shape_);
  return 3;
}

int32_t Session::send(const Row& row, Values fields) {
  build(row, fields);
  return write();
}

int32_t Session::query(const Row& row, Values fields, uint32_t* values) {
  build(row, fields);
  const int32_t r = transact(row.code, row.expected_reply());
  if (r != 1) return r;
  // Widths 1 and 2 are zero-extended; any other width reads 4 bytes.
  for (uint8_t i = 0; i < row.reply.count; ++i) {
    switch (row.reply.width[i]) {
      case 1: values[i] = reply().read8(); break;
      case 2: values[i] = reply().read16(); break;
      default: values[i] = reply().read32(); break;
    }
  }
  return 1;
}

}  // namespace crvn::cmd
