// Board model: the motion commands that act at once: position write (67),
// homing (71), THC target (74), freeze and release of the buffer (11, 56),
// the lock (92), single-profile moves (80, 81), speed change (96), the
// probe (40) and the three stops (41, 42, 43).
#include "board_emulator/board_model.h"
#include "model_motion_fields.h"

namespace emu {
namespace {

using Reply = std::optional<ReplyValues>;
using motion_fields::count;
using motion_fields::read_axes;

// Reads the mask byte, then one value per axis whose bit is set, B down to X. The position changes
// only after count() confirms the message was read whole, so a truncated message leaves it
// untouched. Example: mask 0x05 reads Z, then X, and sets position[2] and position[0].
Reply write_position(BoardModel& m, FieldReader& f) {
  const uint32_t mask = f.u8("mask");
  int32_t v[5] = {};
  read_axes(f, mask, v);
  if (!count(m, f, 67)) return std::nullopt;
  for (int k = 0; k < 5; ++k)
    if (mask & (1u << k)) m.s().position[k] = v[k];
  return std::nullopt;
}

Reply machine_home(BoardModel& m, FieldReader& f) {
  const uint32_t mask = f.u8("mask");
  static constexpr const char* kNames[5] = {"XMax", "YMax", "ZMax", "AMax", "BMax"};
  // The limit values are read only to move the reader past them and are then thrown away.
  for (int k = 4; k >= 0; --k)
    if (mask & (1u << k)) f.i32(kNames[k]);
  if (!count(m, f, 71)) return std::nullopt;
  MotionState& mo = m.s().motion;
  // Only bits 0 to 4 of the mask are kept. When homing_reads is zero or negative, homing ends at
  // once and the masked axes go to 0 here; otherwise the positions are not touched in this
  // function.
  mo.homing_axes = mask & 0x1Fu;
  mo.homing_left = mo.homing_reads;
  if (mo.homing_left <= 0)
    for (int k = 0; k < 5; ++k)
      if (mask & (1u << k)) m.s().position[k] = 0;
  return std::nullopt;
}

Reply thc_target(BoardModel& m, FieldReader& f) {
  const uint32_t t = f.u32("target");
  if (count(m, f, 74)) m.s().thc_target = t;
  return std::nullopt;
}

// Codes 11 (freeze) and 56 (unfreeze): the buffer's freeze, remembered
// with the number of commands queued at that moment.
template <uint8_t Code, bool Frozen>
Reply set_frozen(BoardModel& m, FieldReader& f) {
  // count() runs first, so a malformed message records no freeze event. Each event stores the
  // queue length at that moment next to the new state.
  if (!count(m, f, Code)) return std::nullopt;
  MotionState& mo = m.s().motion;
  mo.frozen = Frozen;
  mo.freeze_events.push_back({Frozen, mo.queue.size()});
  return std::nullopt;
}

Reply lock_board(BoardModel& m, FieldReader& f) {
  if (count(m, f, 92)) m.s().motion.locked = true;
  return std::nullopt;
}

// Codes 80 and 81: axes, start speed, acceleration, speed, deceleration,
// then the target or the distance, acted on at once.
template <uint8_t Code, bool Relative>
Reply profile_async(BoardModel& m, FieldReader& f) {
  // The fields are read in wire order. Only the axes byte and the final value are used; the speeds
  // only move the reader on.
  const uint32_t axes = f.u8("axes");
  f.u32("start_speed");
  f.u32("acceleration");
  f.u32("speed");
  f.u32("deceleration");
  const int32_t v = f.i32(Relative ? "distance" : "position");
  if (!count(m, f, Code)) return std::nullopt;
  for (int k = 0; k < 5; ++k) {
    if (!(axes & (1u << k))) continue;
    int32_t& p = m.s().position[k];
    // The relative sum is done in uint32_t, so it wraps instead of overflowing as a signed value.
    // Example: p = INT32_MAX and v = 1 gives INT32_MIN. In absolute mode every selected axis gets
    // the same v.
    p = Relative ? int32_t(uint32_t(p) + uint32_t(v)) : v;
  }
  return std::nullopt;
}

Reply update_speed(BoardModel& m, FieldReader& f) {
  const uint32_t axes = f.u8("axes");
  const uint32_t speed = f.u32("speed");
  if (!count(m, f, 96)) return std::nullopt;
  // The axes byte is stored whole, with no masking to bits 0 to 4.
  m.s().motion.speed_axes = axes;
  m.s().motion.speed = speed;
  return std::nullopt;
}

Reply probe(BoardModel& m, FieldReader& f) {
  f.u8("axes");
  f.u8("direction");
  f.u8("input");
  f.u8("input_state");
  f.i32("travel_limit");
  f.u32("speed");
  f.u32("start_speed");
  f.u32("acceleration");
  f.u32("deceleration");
  // The probe parameters are read only to move the reader on. When probe_reads is zero or
  // negative, the outcome is set at once: probe_fails raises probe_error, otherwise probe takes
  // probe_value.
  if (!count(m, f, 40)) return std::nullopt;
  MotionState& mo = m.s().motion;
  mo.probe_error = false;
  mo.probing_left = mo.probe_reads;
  if (mo.probing_left <= 0) {
    if (mo.probe_fails)
      mo.probe_error = true;
    else
      m.s().probe = mo.probe_value;
  }
  return std::nullopt;
}

Reply slow_stop(BoardModel& m, FieldReader& f) {
  const uint32_t axes = f.u8("axes");
  // Replaces the set of slow-stopped axes rather than adding to it.
  if (count(m, f, 41)) m.s().motion.slow_stopped_axes = axes;
  return std::nullopt;
}

// Codes 42 and 43: stop every axis and clear the buffer.
template <uint8_t Code>
Reply stop_all(BoardModel& m, FieldReader& f) {
  // Codes 42 and 43 both just clear the queue here.
  if (count(m, f, Code)) m.s().motion.queue.clear();
  return std::nullopt;
}

const CommandDef kRows[] = {
    {11, "FreezeBuf", set_frozen<11, true>},
    {40, "Probe", probe},
    {41, "SlowStopMotors", slow_stop},
    {42, "SlowStopAllAndClear", stop_all<42>},
    {43, "StopMotorsAllAndClear", stop_all<43>},
    {56, "Unfreeze", set_frozen<56, false>},
    {67, "WritePosition", write_position},
    {71, "MachineHome", machine_home},
    {74, "SetTHCTarget", thc_target},
    {80, "MoveProfileAbsAsync", profile_async<80, false>},
    {81, "MoveProfileRelAsync", profile_async<81, true>},
    {92, "LockBoard", lock_board},
    {96, "UpdateSpeed", update_speed},
};

}  // namespace

CommandTable immediate_command_table() { return table_of(kRows); }

}  // namespace emu
