// EEPROM and parameter exports, with the completion waits that poll the
// board status until the board has stored the write.
#include "core/commands/command_skeleton.h"
#include "core/commands/parameter_number.h"
#include "core/motion/status_wait.h"
#include "core/runtime/hooks.h"
#include "core/runtime/script_stop.h"
#include "core/runtime/timer.h"
#include "platform/clock.h"
#include "crvn2/commands.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;

namespace {

constexpr Row kReadEEPROM{62, {1, 4}, {}, nullptr};
constexpr Row kWriteEEPROM{63, {1, 4}, {}, nullptr};
constexpr Row kReadParameter{64, {2}, {4}, "ReadParameter N\xB0" "%1$d = %2$d (0x%2$X)"};
constexpr Row kWriteParameter{65, {2, 4}, {4}, nullptr};

constexpr uint32_t kMaxEepromRead = 62;
constexpr uint32_t kMaxEepromWrite = 60;
constexpr uint32_t kParameterMutexMs = 1000;
constexpr uint32_t kEEWriting = 1u << 14;
constexpr uint32_t kEEWriteError = 1u << 15;
constexpr int64_t kEepromPollMs = 5;
constexpr int64_t kParameterPollMs = 2;

constexpr const char* kWriteParameterText = "WriteParameter N\xB0" "%d = %d (0x%X), WaitCompletion=%d";
constexpr const char* kForcedParameterText = "       FORCAGE PAR SCRIPT : WriteParameter N\xB0" "%d = %d (0x%X)";
constexpr const char* kLuaBusyText = "******** LUA BUSY. OVERWRITE PARAMETER SKIPED *******";
constexpr const char* kParameterErrorText =
    "-->>ERROR during WriteParameter N\xB0" "%d = %d (0x%X), WaitCompletion=%d";

// The EEPROM completion wait: the first status read after 1 ms, then one
// every 5 ms until the board clears EEWriting or the time-out passes, on the
// monotonic clock, sleeping between the reads. 1, 4 (still writing, or the
// wait of a script broken off by the unload), 0 (write error) or a failing
// status read's result (0 once the ticket's board is left).
int32_t wait_eeprom_written(const BoardTicket& ticket, int32_t timeout_ms) {
  const int64_t start = platform::now_ms();
  const int64_t deadline = start + timeout_ms;
  int64_t next_poll = start + 1;
  uint32_t status = kEEWriting;
  for (;;) {
    int64_t now = platform::now_ms();
    if (now >= next_poll) {
      const int32_t r = motion::read_status_word(ticket, &status);
      if (r != 1) return r;
      now = platform::now_ms();
      next_poll = now + kEepromPollMs;
    }
    if (!(status & kEEWriting) || now >= deadline || script_stop::applies_here()) break;
    const int64_t wake = next_poll < deadline ? next_poll : deadline;
    platform::sleep_ms(wake - now > 0 ? wake - now : 1);
  }
  if (status & kEEWriting) return 4;
  return (status & kEEWriteError) ? 0 : 1;
}

// The parameter completion wait on the global timer: 2 ms pauses between
// status reads. 1, 4 (also for a script's wait broken off by the unload),
// 0 with the error line, or a failing status read's result (0 once the
// ticket's board is left).
int32_t wait_parameter_written(const BoardTicket& ticket, int32_t number, int32_t value, int32_t wait,
                               int32_t timeout_ms) {
  CKETimer& t = global_timer();
  const int64_t deadline = t.ElapsedMs() + timeout_ms;
  uint32_t status = kEEWriting;
  t.Wait(kParameterPollMs);
  do {
    if (script_stop::applies_here()) return 4;
    const int32_t r = motion::read_status_word(ticket, &status);
    if (r != 1) return r;
    if (status & kEEWriting) t.Wait(kParameterPollMs);
  } while (t.ElapsedMs() < deadline && (status & kEEWriting));
  if (status & kEEWriting) return 4;
  if (!(status & kEEWriteError)) return 1;
  cmd::trace(kParameterErrorText, {u32(number), u32(value), u32(value), u32(wait)});
  return 0;
}

void trace_bytes(const char* text, int32_t address, int32_t count, const uint8_t* bytes) {
  if (!trace::on()) return;
  trace::Line line;
  cmd::trace_add(line, text, {u32(address), u32(address) + u32(count)});
  for (int32_t i = 0; i < count; ++i) line.add(" 0x%X", bytes[i]);
  line.emit();
}

}  // namespace

CRVN2_API int32_t _CRVN_ReadEEPROM(int32_t address, int32_t count, uint8_t* bytes) {
  return cmd::guarded([&] {
    if (simulating()) return 1;
    if (!connected()) return 0;
    const uint32_t n = u32(count);
    if (n > kMaxEepromRead || (n > 0 && bytes == nullptr)) return 0;
    {
      cmd::Session s;
      if (!s) return s.status();
      s.build(kReadEEPROM, {n, u32(address)});
      const int32_t r = s.transact(kReadEEPROM.code, n + 2);
      if (r != 1) return r;
      s.reply().read_bytes(bytes, n);
    }
    trace_bytes("Read EEPROM from %d to %d :", address, count, bytes);
    return 1;
  });
}

CRVN2_API int32_t _CRVN_WriteEEPROM(int32_t address, int32_t count, const uint8_t* bytes, int32_t wait,
                                    int32_t timeout_ms) {
  return cmd::guarded([&] {
    const BoardTicket ticket;
    if (simulating()) return 1;
    if (!connected()) return 0;
    const uint32_t n = u32(count);
    if (n > kMaxEepromWrite || (n > 0 && bytes == nullptr)) return 0;
    int32_t r;
    {
      cmd::Session s(kCommandMutexMs, cmd::Session::Pending::kSend, &ticket);
      if (!s) return s.status();
      s.build(kWriteEEPROM, {n, u32(address)});
      for (uint32_t i = 0; i < n; ++i) s.packet().add8(bytes[i]);
      r = s.write();
    }
    trace_bytes("Write EEPROM from %d to %d :", address, count, bytes);
    if (r == 1 && wait != 0) return wait_eeprom_written(ticket, timeout_ms);
    return r;
  });
}

CRVN2_API int32_t _CRVN_ReadParameter(int32_t number, int32_t* value) {
  return cmd::guarded([&] {
    if (!cmd::IsParameterNumber(number)) return 0;
    return cmd::query_command(kReadParameter, {u32(number)}, reinterpret_cast<uint32_t*>(value), {u32(number)},
                              cmd::leave_unchanged);
  });
}

CRVN2_API int32_t _CRVN_WriteParameter(int32_t number, int32_t value, int32_t wait, int32_t timeout_ms) {
  return cmd::guarded([&] {
    cmd::trace(kWriteParameterText, {u32(number), u32(value), u32(value), u32(wait)});
    // Refused before the hook, so the script never sees a write that cannot
    // take place, and in simulation too, so a host tried without a board
    // meets the same refusal.
    if (!cmd::IsParameterNumber(number)) return 0;
    const hooks::HookResult hook = hooks::hook_host().write_parameter(number, value);
    if (hook.outcome == hooks::HookOutcome::kBusy) {
      cmd::trace(kLuaBusyText);
    } else if (auto v = hook.replacement()) {
      value = static_cast<int32_t>(*v);
      cmd::trace(kForcedParameterText, {u32(number), *v, *v});
    }
    const BoardTicket ticket;
    if (simulating()) return 1;
    if (!connected()) return 0;
    {
      cmd::Session s(kParameterMutexMs, cmd::Session::Pending::kSend, &ticket);
      if (!s) return s.status();
      uint32_t echoed = 0;
      const int32_t r = s.query(kWriteParameter, {u32(number), u32(value)}, &echoed);
      if (r != 1) return r;
      if (echoed != u32(value)) return s.reject_reply();
    }
    if (wait == 0) return 1;
    return wait_parameter_written(ticket, number, value, wait, timeout_ms);
  });
}
