// The other commands queued into the board's motion buffer: the two ramps
// (codes 3, 4), the XY arc (97), buffered output, analog, wait, input
// wait, user-memory and override changes (13, 14, 15, 20, 21, 22, 23).
#include "core/commands/command_skeleton.h"
#include "core/runtime/hooks.h"
#include "core/motion/motion_packet.h"
#include "crvn2/motion.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;
using motion::kAxes;

namespace {

// Code 3 with a single field, which ramp() fills with the axis mask; the per-axis data follow it.
// With no trace text, neither ramp prints a trace line.
constexpr Row kRampUpAbsBuf{3, {1}, {}, nullptr};
constexpr Row kRampDownAbsBuf{4, {1}, {}, nullptr};
// The eight widths run parallel to the eight values _CRVN_MoveArcXYBuf passes: direction, I, J, X,
// Y, start speed, acceleration, speed. Start speed and acceleration get the two narrow slots.
constexpr Row kMoveArcXYBuf{97, {1, 4, 4, 4, 4, 2, 2, 4}, {},
                            "MoveArcXYBuf SENS=0x%d I=%6d J=%d X=%d Y=%d FSTART=%d ACCEL=%d SPEED=%d"};
constexpr Row kSetOutputBuf{13, {1, 1}, {}, "SetOutputBuf N\xB0" "%d to %d"};
constexpr Row kSetOutputAllBuf{14, {4}, {}, "SetOutputAllBuf %X"};
constexpr Row kSetAnalogBuf{15, {1, 2}, {}, "SetAnalogBuf N\xB0" "%d to %d"};
constexpr Row kWaitBuf{20, {4}, {}, "Bufferized timer %dms"};
constexpr Row kWaitInputStateBuf{21, {1, 1, 2, 1, 1}, {},
                                 "Wait for specific input state N\xB0" "%d N\xB0" " STATE=%d Timeout=%d"};
constexpr Row kWriteUserMemBuf{22, {1, 4}, {}, "WriteUserMemBuf N\xB0" "%d=%d"};
constexpr Row kSetOverrideStateBuf{23, {1}, {}, "SetOverrideStateBuf %d"};

// The ramp's time field: the value doubled in 32-bit unsigned arithmetic
// and divided by 1000 (the packet keeps the low 24 bits).
constexpr uint32_t ramp_time_field(int32_t t) { return (u32(t) * 2u) / 1000u; }

// Shared body of both ramps. The row supplies only the code; the field layout is the same for
// either direction.
int32_t ramp(const Row& row, int32_t axes, const int32_t* positions, const int32_t* first_speed,
             const int32_t* second_speed, const int32_t* time) {
  // A missing array is the caller's error: nothing is read or sent.
  if (!positions || !first_speed || !second_speed || !time) return 0;
  // The mask is taken before the simulation check, so a disabled axis keeps its simulated position
  // too.
  const uint32_t mask = motion::enabled(u32(axes));
  // Simulation stores the target positions directly, with no axis offsets added and no flush or
  // packet.
  if (simulating()) {
    for (int k = 0; k < kAxes; ++k)
      if (mask & (1u << k)) simulated().position[k] = positions[k];
    return 1;
  }
  if (!connected()) return 0;
  // A pending local packet is sent first, so it reaches the board ahead of this ramp. Any result
  // other than 1 is returned unchanged.
  const int32_t flushed = motion::flush_first();
  if (flushed != 1) return flushed;
  // Checked after the flush: a ramp on no enabled axis still pushes out the local packet, then
  // succeeds without sending anything.
  if (mask == 0) return 1;
  cmd::Session s;
  if (!s) return s.status();
  s.build(row, {mask});
  CommandPacket& p = s.packet();
  // Axes go from B down to X, the order add_axis_fields uses. Each carried axis adds 4+3+3+3 = 13
  // bytes after the mask.
  for (int k = kAxes - 1; k >= 0; --k) {
    if (!(mask & (1u << k))) continue;
    p.add32(u32(positions[k]));
    p.add24(u32(first_speed[k]));
    p.add24(u32(second_speed[k]));
    // The time is doubled and divided by 1000, e.g. 1500 becomes 3.
    p.add24(ramp_time_field(time[k]));
  }
  return s.write();
}

}  // namespace

CRVN2_API int32_t _CRVN_RampUpAbsBuf(int32_t mask, const int32_t* positions, const int32_t* first_speed,
                                     const int32_t* second_speed, const int32_t* time) {
  return cmd::guarded([&] { return ramp(kRampUpAbsBuf, mask, positions, first_speed, second_speed, time); });
}

CRVN2_API int32_t _CRVN_RampDownAbsBuf(int32_t mask, const int32_t* positions, const int32_t* first_speed,
                                       const int32_t* second_speed, const int32_t* time) {
  return cmd::guarded([&] { return ramp(kRampDownAbsBuf, mask, positions, first_speed, second_speed, time); });
}

CRVN2_API int32_t _CRVN_MoveArcXYBuf(int32_t direction, int32_t i, int32_t j, int32_t x, int32_t y,
                                     int32_t start_speed, int32_t acceleration, int32_t speed) {
  return cmd::guarded([&] {
    return cmd::send_command(
        kMoveArcXYBuf, {u32(direction), u32(i), u32(j), u32(x), u32(y), u32(start_speed), u32(acceleration), u32(speed)},
        {u32(direction), u32(i), u32(j), u32(x), u32(y), u32(start_speed), u32(acceleration), u32(speed)}, [&] {
          simulated().position[0] = x;
          simulated().position[1] = y;
        });
  });
}

CRVN2_API int32_t _CRVN_SetOverrideStateBuf(int32_t state) {
  return cmd::guarded([&] { return cmd::send_command(kSetOverrideStateBuf, {u32(state)}); });
}

CRVN2_API int32_t _CRVN_SetOutputBuf(int32_t output, int32_t state) {
  return cmd::guarded([&] {
    return cmd::send_command(kSetOutputBuf, {u32(output), u32(state)}, {u32(output), u32(state)},
                             [&] { simulate_set_output(output, state); });
  });
}

// Written out by hand rather than through send_command, so the script hook can run between the
// flush and the Session.
CRVN2_API int32_t _CRVN_SetOutputAllBuf(int32_t bits) {
  return cmd::guarded([&] {
    uint32_t b = u32(bits);
    // The trace shows the caller's bits, before any replacement by the hook.
    cmd::trace(kSetOutputAllBuf.trace, {b});
    // In simulation the hook is never called and the caller's bits are stored as given.
    if (simulating()) {
      simulated().outputs = b;
      return 1;
    }
    if (!connected()) return 0;
    const int32_t flushed = motion::flush_first();
    if (flushed != 1) return flushed;
    // Between the flush and the board mutex: the script may replace the bits.
    if (auto v = hooks::hook_host().set_output_all(b, true).replacement()) b = *v;
    cmd::Session s;
    if (!s) return s.status();
    return s.send(kSetOutputAllBuf, {b});
  });
}

CRVN2_API int32_t _CRVN_SetAnalogBuf(int32_t output, int32_t value) {
  return cmd::guarded([&] { return cmd::send_command(kSetAnalogBuf, {u32(output), u32(value)}); });
}

CRVN2_API int32_t _CRVN_WaitBuf(int32_t time) {
  // Only the trace scales the value: a time of 5 is sent as 5 and traced as "Bufferized timer
  // 500ms".
  return cmd::guarded([&] { return cmd::send_command(kWaitBuf, {u32(time)}, {u32(time) * 100u}); });
}

CRVN2_API int32_t _CRVN_WaitInputStateBuf(int32_t input, int32_t state, int32_t timeout, int32_t option1,
                                          int32_t option2) {
  return cmd::guarded([&] {
    // All five values are sent, but only input, state and timeout are traced; the two options do
    // not appear in the trace.
    return cmd::send_command(kWaitInputStateBuf, {u32(input), u32(state), u32(timeout), u32(option1), u32(option2)},
                             {u32(input), u32(state), u32(timeout)});
  });
}

CRVN2_API int32_t _CRVN_WriteUserMemBuf(int32_t number, int32_t value) {
  return cmd::guarded([&] { return cmd::send_command(kWriteUserMemBuf, {u32(number), u32(value)}); });
}
