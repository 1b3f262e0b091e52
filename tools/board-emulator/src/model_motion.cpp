// Board model: the commands queued into the motion buffer (moves, ramps,
// the XY arc, buffered outputs, analog, waits, user memory, override and
// THC state), their execution from the buffer, and the status word's view
// of the motion side, one step per status read.
#include <algorithm>

#include "board_emulator/board_model.h"
#include "model_motion_fields.h"

namespace emu {
namespace {

using Reply = std::optional<ReplyValues>;
using motion_fields::count;
using motion_fields::read_axes;

// The code is stamped here, so handlers leave it unset. The command is queued only when
// motion_fields::count returns true.
void push(BoardModel& m, FieldReader& f, uint8_t code, QueuedCommand c) {
  if (!count(m, f, code)) return;
  c.code = code;
  m.s().motion.queue.push_back(c);
}

// Codes 1 and 7 (relative), 6 and 25 (absolute): mask, axes, speed.
template <uint8_t Code, bool Relative>
Reply move(BoardModel& m, FieldReader& f) {
  QueuedCommand c;
  // Only bits 0 to 4 are kept, one per axis X, Y, Z, A and B.
  c.mask = f.u8("mask") & 0x1Fu;
  c.relative = Relative;
  read_axes(f, c.mask, c.value);
  // The speed comes after the axis values on the wire and is kept as the argument.
  c.argument = f.u32("speed");
  push(m, f, Code, c);
  return std::nullopt;
}

// Codes 3 and 4: per axis a position and three 24-bit values.
template <uint8_t Code>
Reply ramp(BoardModel& m, FieldReader& f) {
  static constexpr const char* kNames[5][4] = {
      {"X", "X.speed1", "X.speed2", "X.time"}, {"Y", "Y.speed1", "Y.speed2", "Y.time"},
      {"Z", "Z.speed1", "Z.speed2", "Z.time"}, {"A", "A.speed1", "A.speed2", "A.time"},
      {"B", "B.speed1", "B.speed2", "B.time"}};
  QueuedCommand c;
  c.mask = f.u8("mask") & 0x1Fu;
  // Axes are read from B (bit 4) down to X (bit 0), so mask 0x05 reads Z and then X. The three
  // 24-bit values are read only to log them and move past them.
  for (int k = 4; k >= 0; --k) {
    if (!(c.mask & (1u << k))) continue;
    c.value[k] = f.i32(kNames[k][0]);
    f.u24(kNames[k][1]);
    f.u24(kNames[k][2]);
    f.u24(kNames[k][3]);
  }
  push(m, f, Code, c);
  return std::nullopt;
}

// Direction, centre, start speed and acceleration are read for the log only. Only the X and Y
// endpoints and the speed are queued, under mask 0x03.
Reply arc(BoardModel& m, FieldReader& f) {
  QueuedCommand c;
  f.u8("direction");
  f.i32("I");
  f.i32("J");
  c.mask = 0x03;
  c.value[0] = f.i32("X");
  c.value[1] = f.i32("Y");
  f.u16("start_speed");
  f.u16("acceleration");
  c.argument = f.u32("speed");
  push(m, f, 97, c);
  return std::nullopt;
}

// The buffered commands that carry no more than an output/input/memory
// number and a state or value: their fields in wire order, and where each
// lands in the queued command.
enum class Into : uint8_t { kSkip, kNumber, kArgument };

// A reader method, the field's log name, and the place the value goes.
struct Field {
  uint32_t (FieldReader::*read)(const char*);
  const char* name;
  Into into;
};

struct FieldList {
  // Entries left out of an initializer have a null name, and plain stops at the first of them.
  Field fields[5];  // unused entries have no name
};

constexpr auto kU8 = &FieldReader::u8;
constexpr auto kU16 = &FieldReader::u16;
constexpr auto kU32 = &FieldReader::u32;

constexpr FieldList kOutput{{{kU8, "output", Into::kNumber}, {kU8, "state", Into::kArgument}}};
constexpr FieldList kOutputAll{{{kU32, "bits", Into::kArgument}}};
constexpr FieldList kAnalog{{{kU8, "output", Into::kNumber}, {kU16, "value", Into::kArgument}}};
constexpr FieldList kWait{{{kU32, "time", Into::kArgument}}};
constexpr FieldList kWaitInput{{{kU8, "input", Into::kNumber},
                                {kU8, "state", Into::kArgument},
                                {kU16, "timeout", Into::kSkip},
                                {kU8, "option1", Into::kSkip},
                                {kU8, "option2", Into::kSkip}}};
constexpr FieldList kUserMem{{{kU8, "number", Into::kNumber}, {kU32, "value", Into::kArgument}}};
constexpr FieldList kOverrideState{{{kU8, "state", Into::kArgument}}};
constexpr FieldList kThcState{{{kU8, "state", Into::kNumber}, {kU8, "second", Into::kArgument}}};

template <uint8_t Code, const FieldList& L>
Reply plain(BoardModel& m, FieldReader& f) {
  QueuedCommand c;
  for (const Field& d : L.fields) {
    if (!d.name) break;
    const uint32_t v = (f.*d.read)(d.name);
    if (d.into == Into::kNumber) c.number = v;
    if (d.into == Into::kArgument) c.argument = v;
  }
  push(m, f, Code, c);
  return std::nullopt;
}

const CommandDef kRows[] = {
    {1, "MoveSpeedRelBuf", move<1, true>},
    {3, "RampUpAbsBuf", ramp<3>},
    {4, "RampDownAbsBuf", ramp<4>},
    {6, "MoveProfileAbsBuf", move<6, false>},
    {7, "MoveProfileRelBuf", move<7, true>},
    {13, "SetOutputBuf", plain<13, kOutput>},
    {14, "SetOutputAllBuf", plain<14, kOutputAll>},
    {15, "SetAnalogBuf", plain<15, kAnalog>},
    {20, "WaitBuf", plain<20, kWait>},
    {21, "WaitInputStateBuf", plain<21, kWaitInput>},
    {22, "WriteUserMemBuf", plain<22, kUserMem>},
    {23, "SetOverrideStateBuf", plain<23, kOverrideState>},
    {25, "MoveSpeedAbsBuf", move<25, false>},
    {26, "SetTHCStateBuf", plain<26, kThcState>},
    {97, "MoveArcXYBuf", arc},
};

}  // namespace

// Masked axes move first. A relative move adds in unsigned arithmetic so it wraps instead of
// overflowing, so position 100 with value -30 becomes 70; otherwise the value replaces the
// position. Codes with no case below, such as moves, waits and 21, only record their code in
// executed.
void execute_queued(BoardState& s, const QueuedCommand& c) {
  for (int k = 0; k < 5; ++k) {
    if (!(c.mask & (1u << k))) continue;
    s.position[k] = c.relative ? int32_t(uint32_t(s.position[k]) + uint32_t(c.value[k])) : c.value[k];
  }
  switch (c.code) {
    case 13: {
      const uint32_t bit = 1u << ((c.number - 1) & 31);
      s.outputs = c.argument ? (s.outputs | bit) : (s.outputs & ~bit);
      break;
    }
    case 14: s.outputs = c.argument; break;
    case 15: s.analog_out[c.number] = c.argument; break;
    // The memory number is masked to 0 to 255 before indexing.
    case 22: s.user_mem[c.number & 0xFF] = c.argument; break;
    case 23: s.motion.override_state = c.argument; break;
    case 26:
      s.motion.thc_state[0] = c.number;
      s.motion.thc_state[1] = c.argument;
      break;
    default: break;
  }
  s.motion.executed.push_back(c.code);
}

// Runs every queued command in order, frozen or not, and takes no read steps.
void drain_motion_queue(BoardState& s) {
  while (!s.motion.queue.empty()) {
    const QueuedCommand c = s.motion.queue.front();
    s.motion.queue.pop_front();
    execute_queued(s, c);
  }
}

// The word shows the motion state as it was before this read's step. kStsBufEmpty is cleared while
// commands wait but is never set here. After that, one command runs unless the buffer is frozen,
// and the homing and probing counts go down. With homing_left 1, this read shows homing, then the
// homed axes are zeroed, and the next read no longer shows it.
uint32_t motion_status_read(BoardState& s, uint32_t status) {
  MotionState& mo = s.motion;
  uint32_t w = status & ~(kStsBufFreeze | kStsLocked | kStsHoming | kStsProbing | kStsProbeError);
  if (!mo.queue.empty()) w &= ~kStsBufEmpty;
  if (mo.frozen) w |= kStsBufFreeze;
  if (mo.locked) w |= kStsLocked;
  if (mo.homing_left > 0) w |= kStsHoming;
  if (mo.probing_left > 0) w |= kStsProbing;
  if (mo.probe_error) w |= kStsProbeError;

  // The board moves on by one step.
  if (!mo.frozen && !mo.queue.empty()) {
    const QueuedCommand c = mo.queue.front();
    mo.queue.pop_front();
    execute_queued(s, c);
  }
  if (mo.homing_left > 0 && --mo.homing_left == 0) {
    for (int k = 0; k < 5; ++k)
      if (mo.homing_axes & (1u << k)) s.position[k] = 0;
  }
  // When probing ends, either probe_error is set or probe_value is copied into probe.
  if (mo.probing_left > 0 && --mo.probing_left == 0) {
    if (mo.probe_fails)
      mo.probe_error = true;
    else
      s.probe = mo.probe_value;
  }
  return w;
}

CommandTable motion_command_table() { return table_of(kRows); }

}  // namespace emu
