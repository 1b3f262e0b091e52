// The immediate commands: the lock command (92), the single-profile moves
// that start at once (80, 81), the speed change of a running move (96) and
// the three stops (41, 42, 43). The slow stop of all axes is followed by
// the main script's SlowStopAllAndClear hook.
#include "core/commands/command_skeleton.h"
#include "core/runtime/hooks.h"
#include "core/motion/motion_packet.h"
#include "crvn2/motion.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;
using motion::kAxes;

namespace {

// Code 92 with no fields and no reply.
constexpr Row kLockBoard{92, {}, {}, "XXXXXXXXXXXXXXXXXXXX   Verouillage Corvane"};
// One 1-byte axis mask, then five 4-byte values; the trace arguments follow the text's order,
// which differs from the packet's.
constexpr Row kMoveProfileAbsAsync{80, {1, 4, 4, 4, 4, 4}, {},
                                   "MoveProfileAbsAsync AXE=0x%2X SPEED=%6d Pos=%d FSTART=%d ACCEL=%d DECEL=%d"};
constexpr Row kMoveProfileRelAsync{81, {1, 4, 4, 4, 4, 4}, {},
                                   "MoveProfileRelAsync AXE=0x%2X SPEED=%6d DIST=%d FSTART=%d ACCEL=%d DECEL=%d"};
constexpr Row kUpdateSpeed{96, {1, 4}, {}, "ChangeSpeed AXE=0x%2X NEW SPEED=%6d"};
constexpr Row kSlowStopMotors{41, {1}, {}, "SlowStopMotors %X"};
constexpr Row kSlowStopAllAndClear{42, {}, {}, "SlowStopAllAndClear"};
constexpr Row kStopMotorsAllAndClear{43, {}, {}, "StopMotorsAndClear"};

// The two single-profile moves: the axes carried as passed, no offsets.
template <class Sim>
int32_t profile_async(const Row& row, int32_t axes, int32_t start_speed, int32_t acceleration, int32_t speed,
                      int32_t deceleration, int32_t target, Sim&& sim) {
  // The packet order is axes, start speed, acceleration, speed, deceleration and target; the
  // second list reorders the same values to fit the trace text.
  return cmd::send_command(
      row, {u32(axes), u32(start_speed), u32(acceleration), u32(speed), u32(deceleration), u32(target)},
      {u32(axes), u32(speed), u32(target), u32(start_speed), u32(acceleration), u32(deceleration)}, [&] {
        // In simulation, the callback runs on each of the first kAxes axes whose bit is set: axes
        // 0x5 updates axes 0 and 2.
        for (int k = 0; k < kAxes; ++k)
          if (u32(axes) & (1u << k)) sim(simulated().position[k]);
      });
}

}  // namespace

CRVN2_API int32_t _CRVN_LockBoard(void) {
  return cmd::guarded([] { return cmd::send_command(kLockBoard, {}); });
}

CRVN2_API int32_t _CRVN_MoveProfileAbsAsync(int32_t axes, int32_t start_speed, int32_t acceleration, int32_t speed,
                                            int32_t deceleration, int32_t position) {
  return cmd::guarded([&] {
    return profile_async(kMoveProfileAbsAsync, axes, start_speed, acceleration, speed, deceleration, position,
                         [&](std::atomic<int32_t>& p) { p = position; });
  });
}

CRVN2_API int32_t _CRVN_MoveProfileRelAsync(int32_t axes, int32_t start_speed, int32_t acceleration, int32_t speed,
                                            int32_t deceleration, int32_t distance) {
  return cmd::guarded([&] {
    return profile_async(kMoveProfileRelAsync, axes, start_speed, acceleration, speed, deceleration, distance,
                         [&](std::atomic<int32_t>& p) { p.fetch_add(distance); });
  });
}

CRVN2_API int32_t _CRVN_UpdateSpeed(int32_t axes, int32_t speed) {
  // There is no simulation callback here, so in simulation the simulated positions are left as
  // they are.
  return cmd::guarded([&] { return cmd::send_command(kUpdateSpeed, {u32(axes), u32(speed)}); });
}

CRVN2_API int32_t _CRVN_SlowStopMotors(int32_t axes) {
  // What is sent is the mask returned by motion::enabled, not the raw argument.
  return cmd::guarded([&] { return cmd::send_command(kSlowStopMotors, {motion::enabled(u32(axes))}); });
}

CRVN2_API int32_t _CRVN_SlowStopAllAndClear(void) {
  return cmd::guarded([] {
    // The trace comes first, so it is written in simulation too. Simulation, no connection and a
    // failed Session all return before the hook runs.
    cmd::trace(kSlowStopAllAndClear.trace);
    if (simulating()) return 1;
    if (!connected()) return 0;
    int32_t r;
    {
      cmd::Session s;
      if (!s) return s.status();
      // r is held in an outer variable so the Session, and with it the board mutex, ends before
      // the hook runs.
      r = s.send(kSlowStopAllAndClear, {});
    }
    // After the board mutex is released, also when the write failed.
    hooks::hook_host().slow_stop_all_and_clear();
    return r;
  });
}

CRVN2_API int32_t _CRVN_StopMotorsAllAndClear(void) {
  // The hard stop runs no hook, unlike the slow stop of all axes.
  return cmd::guarded([] { return cmd::send_command(kStopMotorsAllAndClear, {}); });
}
