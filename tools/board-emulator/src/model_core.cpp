// The board model's decode loop (writes into packets, packets into
// commands), its reply faults, the write-completion status bits and the
// decoded-command log.
#include <cstdio>
#include <cstring>

#include "board_emulator/board_model.h"

namespace emu {

// If fewer than n bytes remain, ok_ is cleared and only the remaining bytes are taken, so the log
// shows the partial data. Bytes are logged in hex, separated by spaces, or as "-" when none were
// read.
std::vector<uint8_t> FieldReader::bytes(const char* name, size_t n) {
  std::vector<uint8_t> out;
  if (pos_ + n > size_) {
    ok_ = false;
    n = size_ > pos_ ? size_ - pos_ : 0;
  }
  out.assign(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  fields_ += ' ';
  fields_ += name;
  fields_ += '=';
  char hex[4];
  for (size_t i = 0; i < out.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", out[i]);
    fields_ += hex;
  }
  if (out.empty()) fields_ += "-";
  return out;
}

// Reads width bytes little-endian, so 34 12 with width 2 gives 0x1234. A short read clears ok_,
// moves pos_ to the end and returns 0. Fields named "mask" or "bits" are logged in hex.
uint32_t FieldReader::read(const char* name, unsigned width, bool is_signed) {
  uint32_t v = 0;
  if (pos_ + width > size_) {
    ok_ = false;
    pos_ = size_;
  } else {
    for (unsigned i = 0; i < width; ++i) v |= uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += width;
  }
  char text[48];
  const bool hex = std::strcmp(name, "mask") == 0 || std::strcmp(name, "bits") == 0;
  if (is_signed)
    std::snprintf(text, sizeof text, " %s=%d", name, static_cast<int>(v));
  else
    std::snprintf(text, sizeof text, hex ? " %s=0x%X" : " %s=%u", name, v);
  fields_ += text;
  return v;
}

BoardModel::BoardModel() {
  for (const CommandTable& t : all_command_tables()) add_table(t);
}

// A later table's row replaces any earlier row with the same code.
void BoardModel::add_table(const CommandTable& table) {
  std::lock_guard<std::mutex> lock(mu_);
  for (size_t i = 0; i < table.count; ++i) commands_[table.rows[i].code] = table.rows[i];
}

// A write is a run of packets, each a length byte followed by that many body bytes. A zero length
// is logged and skipped one byte at a time. A packet that runs past the end of the write is
// counted in interleaved_ and ends the whole write. Replies from all packets come back in order.
std::vector<Bytes> BoardModel::on_write(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Bytes> replies;
  size_t o = 0;
  while (o < size) {
    const size_t len = data[o];
    if (len == 0) {
      log_.push_back("! empty packet");
      ++o;
      continue;
    }
    if (o + 1 + len > size) {
      ++interleaved_;
      char text[96];
      std::snprintf(text, sizeof text, "! packet cut short: length %zu, %zu bytes left in the write", len,
                    size - o - 1);
      log_.push_back(text);
      break;
    }
    run_packet(data + o + 1, len, replies);
    o += 1 + len;
  }
  return replies;
}

// Commands sit back to back: a code byte, then the fields its handler reads, and p moves on by
// f.used(). An unknown code, or fields cut short, ends the packet, and any commands after that
// point are dropped; a truncated command gives no reply.
void BoardModel::run_packet(const uint8_t* body, size_t size, std::vector<Bytes>& replies) {
  size_t p = 0;
  while (p < size) {
    const uint8_t code = body[p];
    auto it = commands_.find(code);
    if (it == commands_.end()) {
      char text[48];
      std::snprintf(text, sizeof text, "! unknown code %u", code);
      log_.push_back(text);
      return;
    }
    FieldReader f(body + p + 1, size - p - 1);
    std::optional<ReplyValues> values = it->second.handler(*this, f);
    std::string line = it->second.name;
    line += f.fields();
    if (!f.ok()) line += " (truncated)";
    log_.push_back(line);
    if (!f.ok()) return;
    if (values) {
      Bytes reply = finish_reply(code, std::move(*values));
      if (!reply.empty()) replies.push_back(std::move(reply));
    }
    p += 1 + f.used();
  }
}

// A reply set by replace_next_reply wins and uses up no fault. Otherwise the reply is the payload
// length plus one, the code, then the payload. A queued one-shot fault takes precedence over the
// sticky one. kWrongValueEcho affects only code 65, and the empty reply that kNoReply produces is
// discarded by run_packet.
Bytes BoardModel::finish_reply(uint8_t code, ReplyValues values) {
  if (next_reply_) {
    Bytes r = std::move(*next_reply_);
    next_reply_.reset();
    return r;
  }
  Bytes r;
  r.reserve(values.bytes.size() + 2);
  r.push_back(uint8_t(values.bytes.size() + 1));
  r.push_back(code);
  r.insert(r.end(), values.bytes.begin(), values.bytes.end());
  std::optional<ReplyFault> fault = sticky_fault_;
  if (!faults_.empty()) {
    fault = faults_.front();
    faults_.erase(faults_.begin());
  }
  if (!fault) return r;
  switch (*fault) {
    case ReplyFault::kShort: r.pop_back(); break;
    case ReplyFault::kWrongEcho: r[1] = uint8_t(code + 1); break;
    case ReplyFault::kWrongValueEcho:
      if (code == 65 && r.size() >= 3) r[2] ^= 0x01;
      break;
    case ReplyFault::kNoReply: r.clear(); break;
  }
  return r;
}

BoardState BoardModel::state() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

void BoardModel::update(const std::function<void(BoardState&)>& change) {
  std::lock_guard<std::mutex> lock(mu_);
  change(state_);
}

// A negative count makes the fault sticky, so it is used whenever the queue is empty. Otherwise
// count one-shot faults are appended, and a count of zero adds none.
void BoardModel::inject(ReplyFault fault, int count) {
  std::lock_guard<std::mutex> lock(mu_);
  if (count < 0) {
    sticky_fault_ = fault;
    return;
  }
  for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

void BoardModel::clear_faults() {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.clear();
  sticky_fault_.reset();
  next_reply_.reset();
}

void BoardModel::replace_next_reply(Bytes reply) {
  std::lock_guard<std::mutex> lock(mu_);
  next_reply_ = std::move(reply);
}

void BoardModel::set_write_completion(int busy_reads, bool fails) {
  std::lock_guard<std::mutex> lock(mu_);
  busy_reads_setting_ = busy_reads;
  fails_setting_ = fails;
}

// This takes no lock because it is called from command handlers that run while on_write already
// holds mu_. With zero busy reads, a configured failure shows at once.
void BoardModel::start_write_completion() {
  busy_left_ = busy_reads_setting_;
  write_failed_ = false;
  if (busy_left_ == 0) write_failed_ = fails_setting_;
}

// Both EE bits are recomputed on every read. With busy_reads 2, reads 1 and 2 show kStsEEWriting
// and read 3 shows kStsEEWriteError if failure was set. A negative count stays busy on every read.
// Each read also moves the motion side on by one step.
uint32_t BoardModel::read_status_word() {
  ++status_reads_;
  uint32_t s = state_.status & ~(kStsEEWriting | kStsEEWriteError);
  if (busy_left_ != 0) {
    s |= kStsEEWriting;
    if (busy_left_ > 0 && --busy_left_ == 0) write_failed_ = fails_setting_;
  } else if (write_failed_) {
    s |= kStsEEWriteError;
  }
  return motion_status_read(state_, s);
}

// The prompt is queued only on the first call, so calling again adds nothing.
void BoardModel::enable_console_interpreter() {
  std::lock_guard<std::mutex> lock(mu_);
  if (state_.console_interpreter_on) return;
  state_.console_interpreter_on = true;
  ConsoleInterpreter::prompt(state_.console_out);
}

int BoardModel::status_reads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_reads_;
}

std::vector<std::string> BoardModel::log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void BoardModel::clear_log() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

int BoardModel::interleaved() const {
  std::lock_guard<std::mutex> lock(mu_);
  return interleaved_;
}

}  // namespace emu
