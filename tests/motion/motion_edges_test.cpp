// The edges of the motion commands: the local packet and its threshold,
// masks left empty by locked axes or zero distances, speed 0, the
// buffer-space figure, refused arguments, commands while not connected and
// a pending local packet that another command or a failed flush meets.
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

class MotionEdgesTest : public MotionTest {};

// Builds one code-1 relative move on X and Y the way Pkt lays it out: code, mask 0x03, Y before X,
// then speed. The length byte Pkt puts first is dropped, so the result is 1+1+4+4+4 = 14 bytes and
// several such moves can follow one outer length byte.
Bytes local_move_bytes(int32_t dx, int32_t dy, int32_t speed) {
  Bytes b = Pkt().u8(1).u8(0x03).i32(dy).i32(dx).u32(speed);
  return Bytes(b.begin() + 1, b.end());  // without a length byte: one move inside a packet
}

// Each X-and-Y local move adds 14 bytes to the pending packet: 14, 28, 42, 56. The fifth is not
// appended to the 56. The four are written as one packet and the packet starts again with the
// fifth alone, so the fifth length is 14, not 70.
TEST_F(MotionEdgesTest, FifthLocalMoveSendsTheFourFirstInOne57ByteWrite) {
  int32_t use = 0;
  const uint8_t expected_lengths[] = {14, 28, 42, 56, 14};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(_CRVN_MoveSpeedRelLocalBuf(100 + i, 10 + i, 20 + i, 0, 0, 0, &use), 1);
    // The figure is the same 6 that MoveSpeedRelBuf reports for X and Y. It is given for each
    // move, whether or not the move was sent yet.
    EXPECT_EQ(use, 6);
    EXPECT_EQ(command_packet().length(), expected_lengths[i]);
    if (i < 4) {
      // Before the fifth move, the four moves stay in the packet and the board receives nothing.
      EXPECT_TRUE(nothing_written());
    }
  }
  // One write is expected: the outer length byte 56 followed by the four 14-byte moves, 57 bytes
  // in all.
  std::vector<Bytes> w = writes(1);
  ASSERT_EQ(w.size(), 1u);
  Bytes expected = {56};
  for (int i = 0; i < 4; ++i) {
    // Argument order is (dx, dy, speed), while the call above took (speed, x, y).
    const Bytes m = local_move_bytes(10 + i, 20 + i, 100 + i);
    expected.insert(expected.end(), m.begin(), m.end());
  }
  EXPECT_EQ(w[0].size(), 57u);
  EXPECT_EQ(w[0], expected);
  // The board decodes four moves from the one packet.
  EXPECT_EQ(model_.state().motion.received.at(1), 4);

  // The fifth leaves with the next flush.
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 1);
  // The explicit flush is the second write: length 14 and the fifth move, which takes code 1's
  // count to 5.
  w = writes(2);
  ASSERT_EQ(w.size(), 2u);
  Bytes fifth = {14};
  const Bytes m = local_move_bytes(14, 24, 104);
  fifth.insert(fifth.end(), m.begin(), m.end());
  EXPECT_EQ(w[1], fifth);
  EXPECT_EQ(model_.state().motion.received.at(1), 5);
  const std::vector<std::string> t = trace_lines();
  // FlushLocalBuf is traced twice: once for the flush the fifth move caused, and once for the
  // explicit call.
  EXPECT_EQ(std::count(t.begin(), t.end(), "FlushLocalBuf"), 2);
}

// A Z-only local move has mask 0x04 and one distance: 1+1+1+4+4 = 11 bytes with the length byte.
// The pending packet's length excludes that byte, so it is 10. WaitBuf then writes the local
// packet before its own code 20. In the trace, FlushLocalBuf still comes after the wait's line.
TEST_F(MotionEdgesTest, AnyOtherCommandSendsThePendingLocalPacketFirst) {
  ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(100, 0, 0, 7, 0, 0, nullptr), 1);
  const Bytes local = Pkt().u8(1).u8(0x04).i32(7).u32(100);
  ASSERT_EQ(command_packet().length(), local.size() - 1);
  EXPECT_EQ(_CRVN_WaitBuf(3), 1);
  EXPECT_EQ(writes(2), (std::vector<Bytes>{local, Pkt().u8(20).u32(3)}));
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"MoveSpeedRelLocalBuf SPEED=   100 X=0 Y=0 Z=7 A=0 B=0",
                                                      "Bufferized timer 300ms", "FlushLocalBuf"}));
}

// Each row is a call whose axis mask ends empty. Where a row's figure is 0, the call wrote 0.
// Where it is -1, the call takes no figure. Rows with speed 0 return 0 even when the mask is also
// 0.
TEST_F(MotionEdgesTest, EmptyMasksSendNothingAndReportNoBufferUse) {
  struct Row {
    const char* name;
    std::function<int32_t(int32_t*)> call;
    int32_t result;
    int32_t use;  // -1: left unchanged
  };
  const std::vector<Row> rows = {
      {"relative, all distances 0", [](int32_t* u) { return _CRVN_MoveSpeedRelBuf(100, 0, 0, 0, 0, 0, u); }, 1, 0},
      {"profile relative, all 0", [](int32_t* u) { return _CRVN_MoveProfileRelBuf(100, 0, 0, 0, 0, 0, u); }, 1, 0},
      {"local, all 0", [](int32_t* u) { return _CRVN_MoveSpeedRelLocalBuf(100, 0, 0, 0, 0, 0, u); }, 1, 0},
      {"relative, only a locked axis moves",
       [](int32_t* u) {
         // Only Y (0x02) is locked, so the one non-zero distance, Y=5, drops out of the mask.
         LockAxis(0x02);
         return _CRVN_MoveSpeedRelBuf(100, 0, 5, 0, 0, 0, u);
       },
       1, 0},
      {"absolute, mask 0", [](int32_t* u) { return _CRVN_MoveProfileAbsBuf(0, 100, 1, 2, 3, 4, 5, u); }, 1, 0},
      {"absolute, speed 0 and mask 0", [](int32_t* u) { return _CRVN_MoveSpeedAbsBuf(0, 0, 1, 2, 3, 4, 5, u); }, 0, 0},
      {"absolute, speed 0", [](int32_t* u) { return _CRVN_MoveProfileAbsBuf(0x1F, 0, 1, 2, 3, 4, 5, u); }, 0, 0},
      {"position write, every axis locked",
       [](int32_t*) {
         LockAxis(0x1F);
         return _CRVN_WritePosition(0x1F, 1, 2, 3, 4, 5);
       },
       1, -1},
      {"ramp, every axis locked",
       [](int32_t*) {
         LockAxis(0x1F);
         // With every axis locked, the all-zero arrays are never read into a packet.
         const int32_t v[5] = {};
         return _CRVN_RampUpAbsBuf(0x1F, v, v, v, v);
       },
       1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Locks left by an earlier row are cleared first. Rows that need a lock set it inside their
    // own call.
    LockAxis(0);
    board_->clear_writes();
    // -1 is a sentinel: it shows whether the call wrote the figure at all.
    int32_t use = -1;
    EXPECT_EQ(row.call(&use), row.result);
    EXPECT_EQ(use, row.use);
    EXPECT_TRUE(nothing_written());
    // An empty move does not start a local packet either.
    EXPECT_FALSE(command_packet().pending());
  }
}

// With Y locked, codes 1 and 7 both send only X (mask 0x01) and both report 4.
TEST_F(MotionEdgesTest, LockedAxesAreLeftOutOfThePacketAndTheFigure) {
  LockAxis(0x02);
  int32_t use = 0;
  EXPECT_EQ(_CRVN_MoveSpeedRelBuf(100, 5, 6, 0, 0, 0, &use), 1);
  EXPECT_EQ(use, 4);
  EXPECT_EQ(_CRVN_MoveProfileRelBuf(100, 5, 6, 0, 0, 0, &use), 1);
  EXPECT_EQ(use, 4);
  EXPECT_EQ(writes(2), (std::vector<Bytes>{Pkt().u8(1).u8(0x01).i32(5).u32(100), Pkt().u8(7).u8(0x01).i32(5).u32(100)}));

  // Unlocked, X and Y: code 1 reports 6, code 7 reports 5.
  LockAxis(0);
  // Unlocked, X and Y go out, and the two codes now report different figures: 6 and 5.
  EXPECT_EQ(_CRVN_MoveSpeedRelBuf(100, 5, 6, 0, 0, 0, &use), 1);
  EXPECT_EQ(use, 6);
  EXPECT_EQ(_CRVN_MoveProfileRelBuf(100, 5, 6, 0, 0, 0, &use), 1);
  EXPECT_EQ(use, 5);
}

// Nothing is sent, yet the trace keeps all five axes. The wire table's 0x05 row traces only X and
// Z.
TEST_F(MotionEdgesTest, PositionWriteWithEveryAxisLockedStillTracesEveryAxis) {
  LockAxis(0x1F);
  EXPECT_EQ(_CRVN_WritePosition(0x1F, 1, 2, 3, 4, 5), 1);
  EXPECT_TRUE(nothing_written());
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"WritePosition  X=1 Y=2 Z=3 A=4 B=5"});
}

// Unlike the position write, homing still polls the status and then sends code 71 with mask 0 and
// no positions. The trace holds only the name.
TEST_F(MotionEdgesTest, HomingWithEveryAxisLockedSendsAnEmptyMask) {
  LockAxis(0x1F);
  EXPECT_EQ(_CRVN_MachineHome(0x1F, 1, 2, 3, 4, 5), 1);
  EXPECT_EQ(writes(2), (std::vector<Bytes>{status_query(), Pkt().u8(71).u8(0)}));
  EXPECT_EQ(trace_without_polls(), std::vector<std::string>{"MachineHome "});
}

TEST_F(MotionEdgesTest, THCTargetsZeroAnd1024AreSkippedUnlessApplication99) {
  // Disconnected, any target that is actually attempted fails with 0. That separates a skip (1)
  // from a send (0).
  _CRVN_Disconnect();
  board_->clear_writes();
  TraceCapture::get().clear();
  // Skipped targets return 1 even without a board.
  EXPECT_EQ(_CRVN_SetTHCTarget(0), 1);
  EXPECT_EQ(_CRVN_SetTHCTarget(1024), 1);
  EXPECT_EQ(_CRVN_SetTHCTarget(1023), 0);
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"SetTHCTarget to 0", "SetTHCTarget Skipped because target is 0",
                                                      "SetTHCTarget to 1024",
                                                      "SetTHCTarget Skipped because target is 1024",
                                                      "SetTHCTarget to 1023"}));
  // For application 99, 1024 is no longer skipped, so without a board it fails with 0.
  ApplicationId = 99;
  EXPECT_EQ(_CRVN_SetTHCTarget(1024), 0);
  EXPECT_TRUE(nothing_written());
}

TEST_F(MotionEdgesTest, NullArraysAndNullResultsAreRefusedWithNothingSent) {
  const int32_t v[5] = {1, 2, 3, 4, 5};
  // Null arrays are refused in simulation too, before any mode-specific work.
  for (bool sim : {false, true}) {
    SCOPED_TRACE(sim ? "simulation" : "connected");
    _CRVN_SetSimulationMode(sim ? 1 : 0);
    EXPECT_EQ(_CRVN_RampUpAbsBuf(0x1F, nullptr, v, v, v), 0);
    EXPECT_EQ(_CRVN_RampUpAbsBuf(0x1F, v, nullptr, v, v), 0);
    EXPECT_EQ(_CRVN_RampDownAbsBuf(0x1F, v, v, nullptr, v), 0);
    EXPECT_EQ(_CRVN_RampDownAbsBuf(0x1F, v, v, v, nullptr), 0);
  }
  _CRVN_SetSimulationMode(0);
  // A null result pointer is refused even while connected.
  EXPECT_EQ(_CRVN_ProbeAndReadBack(0x01, 1, 1, 1, 100, 100, 10, 100, 100, nullptr), 0);
  // An absent buffer figure is optional, not an error.
  EXPECT_EQ(_CRVN_MoveSpeedRelBuf(100, 1, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(writes(1), std::vector<Bytes>{Pkt().u8(1).u8(0x01).i32(1).u32(100)});
  // The move went to the board, not to the simulation, so the simulated X stays 0.
  EXPECT_EQ(simulated().position[0].load(), 0);
}

TEST_F(MotionEdgesTest, WithoutABoardEveryCommandReturns0AndLeavesTheFigure) {
  // Every call below runs with no board connected.
  _CRVN_Disconnect();
  board_->clear_writes();
  const int32_t v[5] = {};
  int32_t use = -1;
  int32_t result = -1;
  const std::vector<std::function<int32_t()>> calls = {
      [&] { return _CRVN_MoveSpeedRelBuf(1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_MoveSpeedRelLocalBuf(1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_MoveProfileRelBuf(1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_MoveProfileAbsBuf(1, 1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_MoveSpeedAbsBuf(1, 1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_MoveSpeedAbsLocalBuf(1, 1, 1, 0, 0, 0, 0, &use); },
      [&] { return _CRVN_RampUpAbsBuf(1, v, v, v, v); },
      [&] { return _CRVN_RampDownAbsBuf(1, v, v, v, v); },
      [] { return _CRVN_MoveArcXYBuf(0, 1, 1, 1, 1, 1, 1, 1); },
      [] { return _CRVN_SetOverrideStateBuf(1); },
      [] { return _CRVN_SetOutputBuf(1, 1); },
      [] { return _CRVN_SetOutputAllBuf(1); },
      [] { return _CRVN_SetAnalogBuf(1, 1); },
      [] { return _CRVN_WaitBuf(1); },
      [] { return _CRVN_WaitInputStateBuf(1, 1, 1, 1, 1); },
      [] { return _CRVN_WriteUserMemBuf(1, 1); },
      [] { return _CRVN_WritePosition(1, 1, 1, 1, 1, 1); },
      [] { return _CRVN_MachineHome(1, 1, 1, 1, 1, 1); },
      [] { return _CRVN_SetTHCTarget(5); },
      [] { return _CRVN_SetTHCStateBuf(1, 1); },
      [] { return _CRVN_FreezeBuf(); },
      [] { return _CRVN_Unfreeze(); },  // frozen by the failed freeze above: 0
      [] { return _CRVN_LockBoard(); },
      [] { return _CRVN_MoveProfileAbsAsync(1, 1, 1, 1, 1, 1); },
      [] { return _CRVN_MoveProfileRelAsync(1, 1, 1, 1, 1, 1); },
      [] { return _CRVN_UpdateSpeed(1, 1); },
      [] { return _CRVN_Probe(1, 1, 1, 1, 1, 1, 1, 1, 1); },
      [&] { return _CRVN_ProbeAndReadBack(1, 1, 1, 1, 1, 1, 1, 1, 1, &result); },
      [] { return _CRVN_SlowStopMotors(1); },
      [] { return _CRVN_SlowStopAllAndClear(); },
      [] { return _CRVN_StopMotorsAllAndClear(); },
  };
  // The index names the lambda that failed, since the calls share one line.
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 0) << "call " << i;
  EXPECT_EQ(use, -1);
  EXPECT_EQ(result, -1);
  // No stop command reached a board, so the slow-stop hook never ran.
  EXPECT_EQ(motion_hooks_.slow_stops, 0);
  EXPECT_TRUE(nothing_written());
}

TEST_F(MotionEdgesTest, FailedFlushOfALocalPacketIsReturnedAndOnlyCode1ClearsTheFigure) {
  int32_t use = -1;
  ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(100, 1, 0, 0, 0, 0, nullptr), 1);
  // The next command's flush of the pending local move now fails.
  board_->go_away();
  // The flush failure is returned as 0 before code 7 is tried. The figure stays -1 and the pending
  // packet is dropped.
  EXPECT_EQ(_CRVN_MoveProfileRelBuf(100, 1, 0, 0, 0, 0, &use), 0);
  EXPECT_EQ(use, -1);
  EXPECT_FALSE(command_packet().pending());  // the failed local packet is gone
  ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(100, 1, 0, 0, 0, 0, nullptr), 1);
  // Under the same failure, code 1 writes 0 to the figure.
  EXPECT_EQ(_CRVN_MoveSpeedRelBuf(100, 1, 0, 0, 0, 0, &use), 0);
  EXPECT_EQ(use, 0);
}

TEST_F(MotionEdgesTest, SlowStopHookDoesNotRunWhenNothingWasWritten) {
  _CRVN_SetSimulationMode(1);
  // In simulation the call reports 1 but writes nothing, so the hook is not run.
  EXPECT_EQ(_CRVN_SlowStopAllAndClear(), 1);
  _CRVN_SetSimulationMode(0);
  EXPECT_EQ(motion_hooks_.slow_stops, 0);
  // With the default host (no script) the command is sent and returns its result.
  hooks::set_hook_host(nullptr);
  EXPECT_EQ(_CRVN_SlowStopAllAndClear(), 1);
  EXPECT_EQ(writes(1), (std::vector<Bytes>{{1, 42}}));
}

}  // namespace
}  // namespace crvn::testing
