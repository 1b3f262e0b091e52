// The command skeleton, written once for every board command. A command is
// a row of its family's table (code, fields, reply layout, trace text); its
// export calls one of the whole-command helpers below, or composes the
// steps itself through a Session when its family adds steps of its own.
//
// The steps, in order:
//   1. trace line (a command that only sends: at the start, so simulated
//      calls are traced too; a query: after a successful reply, with the
//      values read);
//   2. simulation on: answer from the simulated board, return 1, send nothing;
//   3. not connected: 0;
//   4. the command's own refusals (null pointers, sizes): 0, nothing sent;
//      queries clear their outputs to 0;
//   5. Session: wait for the board mutex (100 ms unless stated; 0 on
//      time-out), then send a pending local packet while holding it (its
//      failure result is returned), so no other thread's local packet is
//      ever lost under this command's packet;
//   6. build the packet, write it or run the transaction, check the echo
//      (3 when wrong), read the values;
//   7. release the board mutex (the Session's end) and return 1, 0, 2 or 3.
//
// Adding a command: add a Row to the family's table, then write the export
// as one helper call, e.g.
//   constexpr cmd::Row kSetAnalog{50, {1, 2}, {}, "SetAnalog N\xB0" "%d to %d"};
//   CRVN2_API int32_t _CRVN_SetAnalog(int32_t n, int32_t v) {
//     return cmd::guarded([&] { return cmd::send_command(kSetAnalog, {u32(n), u32(v)}); });
//   }
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/commands/board_link.h"
#include "core/commands/board_ticket.h"
#include "core/commands/command_packet.h"
#include "core/commands/link_resync.h"
#include "core/commands/simulation_state.h"
#include "core/runtime/trace.h"

namespace crvn::cmd {

using Values = std::initializer_list<uint32_t>;

constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

// Widths in bytes (1 to 4) of consecutive little-endian fields.
struct Layout {
  static constexpr size_t kMax = 16;
  uint8_t count = 0;
  uint8_t width[kMax] = {};

  constexpr Layout() = default;
  constexpr Layout(std::initializer_list<uint8_t> w) {
    for (uint8_t x : w)
      if (count < kMax) width[count++] = x;
  }
  constexpr uint32_t bytes() const {
    uint32_t n = 0;
    for (uint8_t i = 0; i < count; ++i) n += width[i];
    return n;
  }
};

// One row of a command table.
struct Row {
  uint8_t code;
  Layout fields;       // after the code, in packet order
  Layout reply;        // values after the count byte and the echo; empty: the command only sends
  const char* trace;   // the trace text after the stamp (nullptr: none); see format_trace
  constexpr uint32_t expected_reply() const { return 2 + reply.bytes(); }
};

// Formats text with 32-bit values, one per conversion, in order: each
// conversion ("%6d", "%8X", "%2X", ...) takes the next value, or value n
// (1-based) when written "%n$d". "%%" is a percent sign. Writes at most
// cap - 1 bytes and a terminating zero; returns the length written.
size_t format_trace(char* out, size_t cap, const char* text, const uint32_t* values, size_t n);

// The trace line "%6d " + text formatted with values, when the trace is on.
void trace(const char* text, Values values = {});
void trace_values(const char* text, const uint32_t* values, size_t n);
// Appends text formatted with values to line.
void trace_add(trace::Line& line, const char* text, Values values = {});

// Steps 5 to 7 for one command: owns the board mutex for its lifetime.
class Session {
 public:
  enum class Pending { kSend, kKeep };
  // Waits for the board mutex (kInfinite: no limit). With kSend a pending
  // local packet is sent first; kKeep leaves it in the packet (the local
  // packet's own append). With a ticket, the session holds the board only
  // while the ticket is still valid (0 otherwise, nothing sent): a step of
  // a command that began on another connection, or before simulation was
  // switched on, never reaches the board.
  explicit Session(uint32_t mutex_ms = kCommandMutexMs, Pending pending = Pending::kSend,
                   const BoardTicket* ticket = nullptr);
  ~Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // 1 when the session holds the board; else the result the command returns.
  int32_t status() const { return status_; }
  explicit operator bool() const { return status_ == 1; }
  // False when the board mutex was not obtained in time.
  bool holds_mutex() const { return lock_.owned(); }

  CommandPacket& packet() { return command_packet(); }
  ReplyBuffer& reply() { return reply_buffer(); }

  // Resets the packet and appends the row's code and fields (missing fields
  // are 0, extra values ignored).
  void build(const Row& row, Values fields);
  // Writes the packet (length + 1 bytes): 1 or 0.
  int32_t write();
  // Writes the first size bytes of the packet buffer in one write: 1 or 0.
  int32_t write_raw(size_t size);
  // Runs the transaction for `expected` bytes (at most 64) and, on a complete
  // reply, checks the echo: 1 (read position after the echo), 0, 2, or 3.
  int32_t transact(uint8_t code, uint32_t expected);
  // The last transact's reply is not its own (a command's own echo check
  // failed): the link goes out of step as after a wrong echo. Returns 3.
  int32_t reject_reply();

  // build + write.
  int32_t send(const Row& row, Values fields);
  // build + transact + read the row's reply values into values[0..count-1]
  // (zero-extended) on success.
  int32_t query(const Row& row, Values fields, uint32_t* values);

 private:
  BoardMutexLock lock_;
  int32_t status_ = 0;
  ReplyShape shape_{0, 0};  // the last transact's code and length
};

// Every export's body runs inside guarded: no exception crosses the C
// boundary; a thrown exception gives on_exception.
template <class F>
int32_t guarded(F&& f, int32_t on_exception = 0) noexcept {
  try {
    return f();
  } catch (...) {
    return on_exception;
  }
}

struct NoSimulation {
  void operator()() const {}
};

// A command that only sends: trace with trace_values at the start,
// simulation (sim(), then 1), connection, Session, build, write.
template <class Sim = NoSimulation>
int32_t send_command(const Row& row, Values fields, Values trace_values, Sim&& sim = Sim{}) {
  if (row.trace && trace::on()) trace(row.trace, trace_values);
  if (simulating()) {
    sim();
    return 1;
  }
  if (!connected()) return 0;
  Session s;
  if (!s) return s.status();
  return s.send(row, fields);
}
inline int32_t send_command(const Row& row, Values fields) { return send_command(row, fields, fields); }

// A query of one value: simulation (sim(out) with out possibly null, then
// 1), connection, a null out gives 0, out cleared, Session, transaction,
// echo, value; then the trace with trace_lead followed by the value.
template <class Sim>
int32_t query_command(const Row& row, Values fields, uint32_t* out, Values trace_lead, Sim&& sim) {
  if (simulating()) {
    sim(out);
    return 1;
  }
  if (!connected() || out == nullptr) return 0;
  *out = 0;
  uint32_t value = 0;
  int32_t r;
  {
    Session s;
    if (!s) return s.status();
    r = s.query(row, fields, &value);
  }
  if (r != 1) return r;
  *out = value;
  if (row.trace && trace::on()) {
    uint32_t vals[Layout::kMax + 1];
    size_t n = 0;
    for (uint32_t v : trace_lead)
      if (n < Layout::kMax) vals[n++] = v;
    vals[n++] = value;
    trace_values(row.trace, vals, n);
  }
  return 1;
}

// The simulation answer of most queries: 1, the value left unchanged.
inline void leave_unchanged(uint32_t*) {}

}  // namespace crvn::cmd
