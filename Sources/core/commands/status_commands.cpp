// Status exports: error reset, board status and system information (the
// masked multi-value queries), feed override, buffer space, execution time,
// the console prompt and the USB speed mode.
#include <bitset>

#include "core/motion/axis_mask.h"
#include "core/commands/command_skeleton.h"
#include "core/commands/masked_query.h"
#include "platform/ui_port.h"
#include "crvn2/commands.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;

namespace {

constexpr Row kErrorReset{66, {4}, {}, "ErrorReset 0x%X"};
constexpr Row kSetOverrideValue{72, {4}, {}, "SetOverrideValue %d"};
constexpr Row kGetOverrideValue{73, {}, {4}, "GetOverrideValue = %d"};
constexpr Row kGetBufferStatus{55, {}, {2}, "GetBufferStatus = %d"};
constexpr Row kGetExecTime{91, {}, {4}, "GetExecTime = %d"};
constexpr Row kConfigPrompt{75, {1}, {}, nullptr};
constexpr Row kSetUSBSpeedMode{94, {1}, {}, nullptr};

// Shared by status item 1 and GetBufferStatus, so both simulated answers agree.
constexpr uint32_t kSimBufferSpace = 5000;
constexpr uint32_t kSimExecTime = 1000;

// Labels of the status items 0 to 13 in the trace line.
constexpr const char* kStatusLabels[cmd::kTracedStatusItems] = {
    " STS=0x%X", " BUF=%d", " X=%d",     " Y=%d",     " Z=%d",     " A=%d",     " B=%d",
    " IN=0x%X",  " PROBE=%d", " AIN1=%d", " AIN2=%d", " AIN3=%d", " AIN4=%d", " THCTarget=%d"};

// The simulated answer of status item `item` (0 to 13).
uint32_t simulated_status_item(int item) {
  const SimulatedBoard& s = simulated();
  switch (item) {
    case 0: return s.status;
    case 1: return kSimBufferSpace;
    // Items 2 to 6 map to position[0..4]; item 4, for instance, answers the simulated Z. Items 9
    // to 13 fall to 0.
    case 2: case 3: case 4: case 5: case 6: return u32(s.position[item - 2]);
    case 7: return s.inputs;
    case 8: return u32(s.probe);
    default: return 0;
  }
}

// Simulated system-information items 0 to 14.
constexpr uint32_t kSimSysInfo[cmd::kSimulatedSysInfoItems] = {5000, 100000, 4, 1, 1, 0, 200, 32000,
                                                               10, 2, 2, 1024, 1024, 24, 16};

// The system-information query's line, traced first, also in simulation.
void trace_sys_info(uint32_t mask) { CRVN_TRACE("GetSYSInfo 0x%X", mask); }

// Sends one 8-bit flag or value without reply (console prompt, USB mode).
int32_t send_byte_command(const Row& row, uint32_t v) {
  // In simulation this gives 1 with nothing sent; when disconnected it gives 0; a failed session
  // gives its own status.
  if (simulating()) return 1;
  if (!connected()) return 0;
  cmd::Session s;
  if (!s) return s.status();
  return s.send(row, {v});
}

}  // namespace

namespace crvn::cmd {

int32_t board_status(uint32_t mask, uint32_t* values, const BoardTicket* ticket) {
  // values is packed: the k-th set bit of mask fills values[k], so mask 0x5 puts STS in values[0]
  // and X in values[1]. The trace loop below walks the same order.
  const int32_t r = masked_query(70, mask, values, ticket);
  if (r != 1 || !trace::on()) return r;
  trace::Line line;
  line.add("GetBoardStatus 0x%8X = ", mask);
  for (int item = 0, k = 0; item < kTracedStatusItems; ++item) {
    if (!(mask & (1u << item))) continue;
    trace_add(line, kStatusLabels[item], {values[k++]});
  }
  line.emit();
  // Reached only after a successful query with tracing on; item 0, the lowest bit, always lands in
  // values[0].
  if (mask & 1u) platform::ui().show_monitor_status(values[0]);
  return 1;
}

int32_t sys_info(uint32_t mask, uint32_t* values, const BoardTicket* ticket) {
  // Traced before the query, so the line appears even when the query fails.
  trace_sys_info(mask);
  return masked_query(76, mask, values, ticket);
}

}  // namespace crvn::cmd

CRVN2_API int32_t _CRVN_ErrorReset(int32_t mask) {
  return cmd::guarded([&] {
    cmd::trace(kErrorReset.trace, {u32(mask)});
    if (simulating()) return 1;
    if (!connected()) return 0;
    cmd::Session s;
    if (!s) return s.status();
    const int32_t r = s.send(kErrorReset, {u32(mask)});
    // Runs whatever the send returned and enables every axis; it is skipped in simulation, when
    // disconnected and when the session fails.
    LockAxis(0);
    return r;
  });
}

CRVN2_API int32_t _CRVN_GetBoardStatus(int32_t mask, int32_t* values) {
  return cmd::guarded([&] {
    const uint32_t m = u32(mask);
    // The cast lets the caller's int32_t array receive the unsigned items bit for bit.
    uint32_t* out = reinterpret_cast<uint32_t*>(values);
    if (simulating()) {
      // A null values pointer still returns 1 here; unlike GetSysInfo, no query line is traced in
      // simulation.
      if (out) cmd::simulate_masked(m, cmd::kTracedStatusItems, out, simulated_status_item);
      return 1;
    }
    return cmd::board_status(m, out);
  });
}

CRVN2_API int32_t _CRVN_GetSysInfo(int32_t mask, uint32_t* values) {
  return cmd::guarded([&] {
    const uint32_t m = u32(mask);
    if (simulating()) {
      trace_sys_info(m);
      if (values)
        cmd::simulate_masked(m, cmd::kSimulatedSysInfoItems, values, [](int item) { return kSimSysInfo[item]; });
      return 1;
    }
    return cmd::sys_info(m, values);
  });
}

CRVN2_API int32_t _CRVN_SetOverrideValue(int32_t value) {
  return cmd::guarded([&] {
    cmd::trace(kSetOverrideValue.trace, {u32(value)});
    if (simulating()) return 1;
    if (!connected()) return 0;
    int32_t r;
    {
      // The inner block ends the session before the outcome lines are traced.
      cmd::Session s;
      // A session without the mutex returns 0 rather than its status, which keeps the mutex
      // failure apart from the flush failure below.
      if (!s.holds_mutex()) {
        CRVN_TRACE("!!!!! Erreur SetOverride->WaitForSingleObject");
        return 0;
      }
      if (!s) {
        CRVN_TRACE("!!!!! Erreur SetOverride->CRVN_FlushLocalBuf");
        return s.status();
      }
      r = s.send(kSetOverrideValue, {u32(value)});
    }
    // Any send result but 1 is traced as an error and returned unchanged.
    if (r == 1)
      CRVN_TRACE("+++ SetOverride success");
    else
      CRVN_TRACE("!!!!! Erreur SetOverride");
    return r;
  });
}

CRVN2_API int32_t _CRVN_GetOverrideValue(int32_t* value) {
  return cmd::guarded([&] {
    return cmd::query_command(kGetOverrideValue, {}, reinterpret_cast<uint32_t*>(value), {},
                              cmd::leave_unchanged);
  });
}

CRVN2_API int32_t _CRVN_GetBufferStatus(int32_t* value) {
  return cmd::guarded([&] {
    // The lambda writes the fixed 5000 into a non-null out.
    return cmd::query_command(kGetBufferStatus, {}, reinterpret_cast<uint32_t*>(value), {}, [](uint32_t* out) {
      if (out) *out = kSimBufferSpace;
    });
  });
}

CRVN2_API int32_t _CRVN_GetExecTime(int32_t* value) {
  return cmd::guarded([&] {
    // Same pattern, with the fixed 1000 of kSimExecTime.
    return cmd::query_command(kGetExecTime, {}, reinterpret_cast<uint32_t*>(value), {}, [](uint32_t* out) {
      if (out) *out = kSimExecTime;
    });
  });
}

CRVN2_API int32_t _CRVN_ConfigPrompt(int32_t value) {
  // The value goes out as given, unlike the USB mode flag, which is reduced to 0 or 1.
  return cmd::guarded([&] { return send_byte_command(kConfigPrompt, u32(value)); });
}

CRVN2_API int32_t _CRVN_SetUSBSpeedMode(int32_t flag) {
  return cmd::guarded([&] {
    if (simulating()) return 1;
    if (!connected()) return 0;
    // Only a board whose item-6 copy exceeds 200 gets the command: 201 sends it, while 200 returns
    // 1 with nothing sent.
    if (SysInfoItem6.load() <= kFastModeItem6) return 1;
    return send_byte_command(kSetUSBSpeedMode, flag != 0 ? 1u : 0u);
  });
}
