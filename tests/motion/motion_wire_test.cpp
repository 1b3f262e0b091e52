// One exchange table for every motion command code: each row is the call,
// the writes the board must receive (in order), the result, the trace
// lines and what the emulated board made of it.
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

// One table row: arrange runs before the call, and check runs after it. wire lists the writes in
// order. trace excludes status-poll lines.
struct WireRow {
  const char* name;
  std::function<void()> arrange;
  std::function<int32_t()> call;
  std::vector<Bytes> wire;
  int32_t result;
  std::vector<std::string> trace;
  std::function<void()> check;
};

class MotionWireTest : public MotionTest {};

TEST_F(MotionWireTest, EveryMotionCodePutsItsBytesOnTheWire) {
  // Reset to -1 before each row, so a row's check sees only what its own call wrote.
  int32_t use = -1;
  const int32_t pos[5] = {100, 200, 300, 400, 500};
  // X and B carry values wider than 24 bits. The ramp rows expect only the low 24 bits, so
  // 0x01234567 goes out as 0x234567.
  const int32_t first[5] = {0x010203, 0x040506, 0, 0, 0x01234567};
  const int32_t second[5] = {0x0A0B0C, 0x0D0E0F, 0, 0, 0x00FFFFFF};
  // Each time is sent as time*2/1000, truncated: 1500 gives 3, 2500 gives 5, and 999 gives
  // 1998/1000 = 1.
  const int32_t times[5] = {1500, 2500, 0, 0, 999};
  auto none = [] {};

  // Absolute rows add the offsets and send B first. For example, B=5+50=55 leads and X=1+10=11
  // ends. The probe row sends 250/100 = 2 and 199/100 = 1. WritePosition 0x05 is length 10, code
  // 67, mask, then Z=3 before X=1.
  const std::vector<WireRow> rows = {
      {"MoveSpeedRelBuf carries the non-zero distances, B first", none,
       [&] { return _CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, &use); },
       {Pkt().u8(1).u8(0x03).i32(4000).i32(3000).u32(1000)}, 1,
       {"MoveSpeedRelBuf SPEED=  1000 X=3000 Y=4000 Z=0 A=0 B=0"}, [&] {
         // Code 1 with X and Y reports 6, the same as a local move.
         EXPECT_EQ(use, 6);
         // The model's log shows the order it decoded: Y before X.
         EXPECT_EQ(model_.log().back(), "MoveSpeedRelBuf mask=0x3 Y=4000 X=3000 speed=1000");
       }},
      {"MoveProfileRelBuf", none, [&] { return _CRVN_MoveProfileRelBuf(250, -5, 0, 0, 0, 9, &use); },
       {Pkt().u8(7).u8(0x11).i32(9).i32(-5).u32(250)}, 1, {"MoveProfileRelBuf SPEED=   250 X=-5 Y=0 Z=0 A=0 B=9"},
       [&] { EXPECT_EQ(use, 5); }},
      {"MoveProfileAbsBuf adds the offsets", [] { SetOffset(10, 20, 30, 40, 50); },
       [&] { return _CRVN_MoveProfileAbsBuf(0x1F, 1000, 1, 2, 3, 4, 5, &use); },
       {Pkt().u8(6).u8(0x1F).i32(55).i32(44).i32(33).i32(22).i32(11).u32(1000)}, 1,
       {"       SetOffset to X=10 Y=20 Z=30 A=40 B=50",
        "MoveProfileAbsBuf AXES=0x1F SPEED=  1000 X=      1 Y=      2 Z=      3 A=      4 B=      5"},
       [&] { EXPECT_EQ(use, 8); }},
      {"MoveSpeedAbsBuf adds the offsets", [] { SetOffset(10, 20, 30, 40, 50); },
       [&] { return _CRVN_MoveSpeedAbsBuf(0x1F, 1000, 1, 2, 3, 4, 5, &use); },
       {Pkt().u8(25).u8(0x1F).i32(55).i32(44).i32(33).i32(22).i32(11).u32(1000)}, 1,
       {"       SetOffset to X=10 Y=20 Z=30 A=40 B=50",
        "MoveSpeedAbsBuf AXES=0x1F SPEED=  1000 X=      1 Y=      2 Z=      3 A=      4 B=      5"},
       [&] { EXPECT_EQ(use, 12); }},
      {"MoveSpeedAbsLocalBuf is sent at once as code 25", none,
       [&] { return _CRVN_MoveSpeedAbsLocalBuf(0x04, 7, 0, 0, -300, 0, 0, &use); },
       {Pkt().u8(25).u8(0x04).i32(-300).u32(7)}, 1,
       {"MoveSpeedAbsBuf AXES=0x 4 SPEED=     7 X=      0 Y=      0 Z=   -300 A=      0 B=      0"},
       [&] { EXPECT_EQ(use, 4); }},
      {"RampUpAbsBuf: position, two 24-bit speeds, time x 2 / 1000", none,
       [&] { return _CRVN_RampUpAbsBuf(0x03, pos, first, second, times); },
       {Pkt().u8(3).u8(0x03).i32(200).u24(0x040506).u24(0x0D0E0F).u24(5).i32(100).u24(0x010203).u24(0x0A0B0C).u24(3)},
       1, {}, nullptr},
      {"RampDownAbsBuf keeps the low 24 bits", none,
       [&] { return _CRVN_RampDownAbsBuf(0x10, pos, first, second, times); },
       {Pkt().u8(4).u8(0x10).i32(500).u24(0x234567).u24(0xFFFFFF).u24(1)}, 1, {}, nullptr},
      {"MoveArcXYBuf", none, [] { return _CRVN_MoveArcXYBuf(1, -10, 20, 300, 400, 50, 60, 7000); },
       {Pkt().u8(97).u8(1).i32(-10).i32(20).i32(300).i32(400).u16(50).u16(60).u32(7000)}, 1,
       {"MoveArcXYBuf SENS=0x1 I=   -10 J=20 X=300 Y=400 FSTART=50 ACCEL=60 SPEED=7000"}, nullptr},
      {"SetOverrideStateBuf", none, [] { return _CRVN_SetOverrideStateBuf(1); }, {Pkt().u8(23).u8(1)}, 1,
       {"SetOverrideStateBuf 1"}, nullptr},
      {"SetOutputBuf", none, [] { return _CRVN_SetOutputBuf(3, 1); }, {Pkt().u8(13).u8(3).u8(1)}, 1,
       {"SetOutputBuf N\xB0" "3 to 1"}, nullptr},
      {"SetOutputAllBuf calls the hook with true", none, [] { return _CRVN_SetOutputAllBuf(0xF0); },
       {Pkt().u8(14).u32(0xF0)}, 1, {"SetOutputAllBuf F0"},
       [&] { EXPECT_EQ(motion_hooks_.calls, std::vector<std::string>{"SetOutputAll 240 true"}); }},
      {"SetAnalogBuf", none, [] { return _CRVN_SetAnalogBuf(2, 0x1234); }, {Pkt().u8(15).u8(2).u16(0x1234)}, 1,
       {"SetAnalogBuf N\xB0" "2 to 4660"}, nullptr},
      {"WaitBuf traces tenths as milliseconds", none, [] { return _CRVN_WaitBuf(5); }, {Pkt().u8(20).u32(5)}, 1,
       {"Bufferized timer 500ms"}, nullptr},
      {"WaitInputStateBuf", none, [] { return _CRVN_WaitInputStateBuf(4, 1, 0x1234, 1, 0); },
       {Pkt().u8(21).u8(4).u8(1).u16(0x1234).u8(1).u8(0)}, 1,
       {"Wait for specific input state N\xB0" "4 N\xB0" " STATE=1 Timeout=4660"}, nullptr},
      {"WriteUserMemBuf", none, [] { return _CRVN_WriteUserMemBuf(9, -2); }, {Pkt().u8(22).u8(9).i32(-2)}, 1,
       {"WriteUserMemBuf N\xB0" "9=-2"}, nullptr},
      {"SetTHCStateBuf traces the state only", none, [] { return _CRVN_SetTHCStateBuf(1, 7); },
       {Pkt().u8(26).u8(1).u8(7)}, 1, {"SetTHCStateBuf 1"}, nullptr},
      {"WritePosition 0x05 sends Z then X", none, [] { return _CRVN_WritePosition(0x05, 1, 2, 3, 4, 5); },
       {{10, 67, 0x05, 3, 0, 0, 0, 1, 0, 0, 0}}, 1, {"WritePosition  X=1 Z=3"},
       [&] { EXPECT_EQ(model_.state().position[2], 3); }},
      {"MachineHome on an idle board: one poll, then the command",
       [&] { model_.update([](emu::BoardState& s) { emu::drain_motion_queue(s); }); },
       [] { return _CRVN_MachineHome(0x11, 10, 20, 30, 40, 50); },
       {status_query(), Pkt().u8(71).u8(0x11).i32(50).i32(10)}, 1, {"MachineHome  XMax=10 BMax=50"}, nullptr},
      {"SetTHCTarget", none, [] { return _CRVN_SetTHCTarget(1023); }, {Pkt().u8(74).u32(1023)}, 1,
       {"SetTHCTarget to 1023"}, [&] { EXPECT_EQ(model_.state().thc_target, 1023u); }},
      {"SetTHCTarget 0 is sent for application 99", [] { _CRVN_SetUserApplicationID(99); },
       [] { return _CRVN_SetTHCTarget(0); }, {Pkt().u8(74).u32(0)}, 1,
       {"SetUserApplication 99", "SetTHCTarget to 0"}, [] { _CRVN_SetUserApplicationID(0); }},
      {"FreezeBuf", none, [] { return _CRVN_FreezeBuf(); }, {{1, 11}}, 1, {"FreezBuffer"},
       [&] { EXPECT_TRUE(motion().frozen); }},
      {"Unfreeze after a freeze", [] { Frozen = 1; }, [] { return _CRVN_Unfreeze(); }, {{1, 56}}, 1, {"Unfreeze"},
       [&] { EXPECT_EQ(Frozen.load(), 0); }},
      {"LockBoard", none, [] { return _CRVN_LockBoard(); }, {{1, 92}}, 1,
       {"XXXXXXXXXXXXXXXXXXXX   Verouillage Corvane"}, [&] { EXPECT_TRUE(motion().locked); }},
      {"MoveProfileAbsAsync", none, [] { return _CRVN_MoveProfileAbsAsync(0x03, 10, 20, 30, 40, 500); },
       {Pkt().u8(80).u8(0x03).u32(10).u32(20).u32(30).u32(40).i32(500)}, 1,
       {"MoveProfileAbsAsync AXE=0x 3 SPEED=    30 Pos=500 FSTART=10 ACCEL=20 DECEL=40"}, [&] {
         // With mask 0x03, the async move leaves both X and Y at 500 on the board.
         EXPECT_EQ(model_.state().position[0], 500);
         EXPECT_EQ(model_.state().position[1], 500);
       }},
      {"MoveProfileRelAsync carries no offset", [] { SetOffset(1, 1, 1, 1, 1); },
       [] { return _CRVN_MoveProfileRelAsync(0x04, 1, 2, 3, 4, -7); },
       {Pkt().u8(81).u8(0x04).u32(1).u32(2).u32(3).u32(4).i32(-7)}, 1,
       {"       SetOffset to X=1 Y=1 Z=1 A=1 B=1", "MoveProfileRelAsync AXE=0x 4 SPEED=     3 DIST=-7 FSTART=1 ACCEL=2 DECEL=4"},
       nullptr},
      {"UpdateSpeed", none, [] { return _CRVN_UpdateSpeed(0x01, 1234); }, {Pkt().u8(96).u8(1).u32(1234)}, 1,
       {"ChangeSpeed AXE=0x 1 NEW SPEED=  1234"}, [&] { EXPECT_EQ(motion().speed, 1234u); }},
      {"Probe divides acceleration and deceleration by 100", none,
       [] { return _CRVN_Probe(0x04, 1, 3, 1, 5000, 100, 10, 250, 199); },
       {Pkt().u8(40).u8(4).u8(1).u8(3).u8(1).u32(5000).u32(100).u32(10).u32(2).u32(1)}, 1,
       {"Probe  Z+ IN=3 NO MAX=5000 SPEED=100 FSTART=10 ACCEL=250 DECEL=199"}, nullptr},
      {"Probe for application 99 sends them as passed", [] { ApplicationId = 99; },
       [] { return _CRVN_Probe(0x03, 0, 2, 0, -1, 100, 10, 250, 199); },
       {Pkt().u8(40).u8(3).u8(0).u8(2).u8(0).i32(-1).u32(100).u32(10).u32(250).u32(199)}, 1,
       {"Probe  X Y- IN=2 NC MAX=-1 SPEED=100 FSTART=10 ACCEL=250 DECEL=199"}, [] { ApplicationId = 0; }},
      {"SlowStopMotors with every axis locked", [] { LockAxis(0x1F); }, [] { return _CRVN_SlowStopMotors(0x1F); },
       {Pkt().u8(41).u8(0)}, 1, {"SlowStopMotors 0"}, [] { LockAxis(0); }},
      {"SlowStopAllAndClear runs the hook after the write", none, [] { return _CRVN_SlowStopAllAndClear(); },
       {{1, 42}}, 1, {"SlowStopAllAndClear"}, [&] { EXPECT_EQ(motion_hooks_.slow_stops, 1); }},
      {"StopMotorsAllAndClear", none, [] { return _CRVN_StopMotorsAllAndClear(); }, {{1, 43}}, 1,
       {"StopMotorsAndClear"}, nullptr},
  };

  for (const WireRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Writes, trace, hook calls and the figure are cleared before each row, so rows do not see
    // each other's output.
    board_->clear_writes();
    TraceCapture::get().clear();
    motion_hooks_.calls.clear();
    use = -1;
    // arrange runs after the trace is cleared, so any lines it traces, such as SetOffset, belong
    // in the row's expected trace.
    row.arrange();
    EXPECT_EQ(row.call(), row.result);
    // As many writes are read as the row expects. MachineHome's expected list includes its status
    // poll.
    const std::vector<Bytes> w = writes(row.wire.size());
    EXPECT_EQ(w, row.wire);
    EXPECT_EQ(trace_without_polls(), row.trace);
    if (row.check) row.check();
    // No row leaves a local packet pending.
    EXPECT_FALSE(command_packet().pending());
    // Offsets an arrange step set would otherwise shift the absolute rows that follow.
    ResetOffset();
  }
  // Across the whole table, the model's interleaved count stays 0 and no logged line contains '!'.
  EXPECT_EQ(model_.interleaved(), 0);
  for (const std::string& line : model_.log()) EXPECT_EQ(line.find('!'), std::string::npos) << line;
}

}  // namespace
}  // namespace crvn::testing
