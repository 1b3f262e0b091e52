// The look-ahead release of a frozen buffer: which moves add time, the
// accumulated time in the trace, exactly one release, and what the board
// had queued when it was released.
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

// count_lines counts trace lines that begin with the prefix, because rfind from 0 can only match
// at the start. events reads the freeze and release events the emulated board recorded.
class LookAheadTest : public MotionTest {
 protected:
  int count_lines(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : trace_lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<emu::MotionState::FreezeEvent> events() { return motion().freeze_events; }
};

struct Step {
  std::function<int32_t()> move;
  float accumulated;  // after the move
  bool frozen;        // after the move
};

// release_after is the step whose call released the buffer, or -1 for none. queued_at_release is
// how many moves the board had queued when the release arrived.
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  int release_after;   // the step whose call released the buffer (-1: none)
  size_t queued_at_release;
};

// A relative speed move over X 3000, Y 4000 at speed 1000 adds 5000 / 1000 = 5.0, and the first
// move after a freeze adds nothing. Each absolute move adds the distance from the previous target,
// 1000 / 1000 = 1.0, and the buffer is released at 2.0; the move after that adds nothing. Speed 0
// and profile moves add nothing.
TEST_F(LookAheadTest, SpeedMovesAccumulateAndReleaseOnce) {
  auto rel = [] { return _CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, nullptr); };
  auto local = [] { return _CRVN_MoveSpeedRelLocalBuf(1000, 3000, 4000, 0, 0, 0, nullptr); };
  auto abs_x = [](int32_t x) { return [x] { return _CRVN_MoveSpeedAbsBuf(0x01, 1000, x, 0, 0, 0, 0, nullptr); }; };
  auto profile = [] { return _CRVN_MoveProfileRelBuf(1, 3000, 4000, 0, 0, 0, nullptr); };
  auto speed0 = [] { return _CRVN_MoveSpeedRelBuf(0, 3000, 4000, 0, 0, 0, nullptr); };

  const std::vector<Scenario> scenarios = {
      {"relative: the first is skipped, the second adds 5.0 and releases",
       {{rel, 0.0f, true}, {rel, 5.0f, false}, {rel, 5.0f, false}}, 1, 1},
      {"absolute X 1000..4000: 0, 1, 1 releases, the fourth adds nothing",
       {{abs_x(1000), 0.0f, true}, {abs_x(2000), 1.0f, true}, {abs_x(3000), 2.0f, false}, {abs_x(4000), 2.0f, false}},
       2, 2},
      {"local moves feed it too", {{local, 0.0f, true}, {local, 5.0f, false}}, 1, 1},
      {"speed 0 adds nothing",
       {{rel, 0.0f, true}, {speed0, 0.0f, true}, {speed0, 0.0f, true}}, -1, 0},
      {"profile moves never release", {{profile, 0.0f, true}, {profile, 0.0f, true}, {profile, 0.0f, true}}, -1, 0},
  };

  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    // Both the library's motion state and the emulator's are reset, so each scenario starts from
    // nothing.
    reset_motion_state();
    model_.update([](emu::BoardState& s) { s.motion = emu::MotionState(); });
    ASSERT_EQ(_CRVN_FreezeBuf(), 1);
    // Clearing the trace after the freeze leaves only this scenario's move and release lines to
    // count.
    TraceCapture::get().clear();
    for (size_t i = 0; i < sc.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sc.steps[i].move(), 1);
      EXPECT_FLOAT_EQ(lookahead_accumulator(), sc.steps[i].accumulated);
      EXPECT_EQ(Frozen.load(), sc.steps[i].frozen ? 1 : 0);
    }
    // Flushing sends any local packet still held, so the board's events are complete before they
    // are read.
    ASSERT_EQ(_CRVN_FlushLocalBuf(), 1);
    const auto ev = events();
    const int releases = sc.release_after < 0 ? 0 : 1;
    EXPECT_EQ(count_lines("UNFREEZE PAR LOOKEHEAD OK "), releases);
    EXPECT_EQ(count_lines("Unfreeze"), releases);
    // One freeze event, plus one release event when the scenario releases.
    ASSERT_EQ(ev.size(), size_t(1 + releases));
    EXPECT_TRUE(ev[0].frozen);
    if (releases) {
      EXPECT_FALSE(ev[1].frozen);
      // The move that crossed the threshold is queued after the release.
      EXPECT_EQ(ev[1].queued, sc.queued_at_release);
    }
  }
}

TEST_F(LookAheadTest, TraceShowsTheAccumulatedTimeBeforeTheRelease) {
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  const std::string move = "MoveSpeedRelBuf SPEED=  1000 X=3000 Y=4000 Z=0 A=0 B=0";
  // The release line shows the accumulated 5.0 and comes after the crossing move's trace line.
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"FreezBuffer", move, move, "UNFREEZE PAR LOOKEHEAD OK 5.000000",
                                                      "Unfreeze"}));
  const Bytes m = Pkt().u8(1).u8(0x03).i32(4000).i32(3000).u32(1000);
  // Four writes in the trace's order: the crossing move's packet follows the two-byte packet
  // written at the release.
  EXPECT_EQ(writes(4), (std::vector<Bytes>{{1, 11}, m, {1, 56}, m}));
}

// With local moves, the release is written while the crossing move still sits in the local packet,
// so only three writes have gone out.
TEST_F(LookAheadTest, LocalPacketLeavesBeforeTheRelease) {
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  const Bytes m = Pkt().u8(1).u8(0x03).i32(4000).i32(3000).u32(1000);
  EXPECT_EQ(writes(3), (std::vector<Bytes>{{1, 11}, m, {1, 56}}));
  EXPECT_EQ(command_packet().length(), m.size() - 1);  // the crossing move waits in the local packet
}

// With the threshold set to 10, the buffer stays frozen at 5 and is released by the third move,
// whose release line shows 10.000000.
TEST_F(LookAheadTest, ThresholdComesFromTheSetting) {
  set_lookahead_time(10.0f);
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  // 0 (skipped), 5, then 10 reaches the threshold.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(Frozen.load(), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 3000, 4000, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(Frozen.load(), 0);
  EXPECT_EQ(count_lines("UNFREEZE PAR LOOKEHEAD OK 10.000000"), 1);
}

// Unfreeze on an unfrozen buffer still returns 1, but it neither traces nor writes.
TEST_F(LookAheadTest, UnfreezeWhenNotFrozenDoesNothing) {
  EXPECT_EQ(_CRVN_Unfreeze(), 1);
  EXPECT_TRUE(trace_lines().empty());
  EXPECT_TRUE(nothing_written());
}

// Ten rounds of ramps, arcs and absolute profile moves with large values leave the accumulator at
// 0 and the buffer frozen.
TEST_F(LookAheadTest, RampsAndArcsNeverAddTime) {
  const int32_t v[5] = {1000000, 1000000, 0, 0, 0};
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(_CRVN_RampUpAbsBuf(0x03, v, v, v, v), 1);
    ASSERT_EQ(_CRVN_MoveArcXYBuf(0, 1000000, 0, 2000000 * i, 0, 1, 1, 1), 1);
    ASSERT_EQ(_CRVN_MoveProfileAbsBuf(0x03, 1, 1000000 * i, 0, 0, 0, 0, nullptr), 1);
  }
  EXPECT_EQ(Frozen.load(), 1);
  EXPECT_FLOAT_EQ(lookahead_accumulator(), 0.0f);
  EXPECT_EQ(count_lines("Unfreeze"), 0);
}

// A distance of 1000 at speed 1000 adds 1.0 on the second move. A second freeze resets the
// accumulator, and the next move is again the skipped first one.
TEST_F(LookAheadTest, SecondFreezeRestartsTheAccumulation) {
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 1000, 0, 0, 0, 0, nullptr), 1);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 1000, 0, 0, 0, 0, nullptr), 1);
  EXPECT_FLOAT_EQ(lookahead_accumulator(), 1.0f);
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  EXPECT_FLOAT_EQ(lookahead_accumulator(), 0.0f);
  ASSERT_EQ(_CRVN_MoveSpeedRelBuf(1000, 1000, 0, 0, 0, 0, nullptr), 1);  // skipped again
  EXPECT_FLOAT_EQ(lookahead_accumulator(), 0.0f);
}

// In simulation mode, moves that would add far more than the threshold (100000 at speed 1) do not
// release the buffer. Only Unfreeze does, and nothing reaches the board.
TEST_F(LookAheadTest, FreezeInSimulationLastsUntilUnfreeze) {
  _CRVN_SetSimulationMode(1);
  EXPECT_EQ(_CRVN_FreezeBuf(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(_CRVN_MoveSpeedRelBuf(1, 100000, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(Frozen.load(), 1);
  EXPECT_EQ(_CRVN_Unfreeze(), 1);
  EXPECT_EQ(Frozen.load(), 0);
  EXPECT_EQ(count_lines("Unfreeze"), 1);
  EXPECT_TRUE(nothing_written());
}

// After a disconnect, FreezeBuf returns 0 yet sets Frozen, and Unfreeze returns 0 yet clears it.
TEST_F(LookAheadTest, FailedFreezeStillFreezes) {
  _CRVN_Disconnect();
  EXPECT_EQ(_CRVN_FreezeBuf(), 0);
  EXPECT_EQ(Frozen.load(), 1);
  EXPECT_EQ(_CRVN_Unfreeze(), 0);
  EXPECT_EQ(Frozen.load(), 0);
}

}  // namespace
}  // namespace crvn::testing
