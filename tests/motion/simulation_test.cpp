// Simulation mode: every motion command answers 1 from the simulated
// board, traces its call and sends nothing; the table shows what each one
// does to the simulated positions, outputs and probe result.
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

// Fixture whose rows share one simulated board: each row starts from the positions, outputs and
// probe value the rows before it left.
class MotionSimulationTest : public MotionTest {
 protected:
  // Set in the constructor so it is already false when MotionTest::SetUp runs. No board is
  // connected, and the final write_count check expects nothing to be sent.
  MotionSimulationTest() { connect_at_start_ = false; }
  void SetUp() override {
    MotionTest::SetUp();
    _CRVN_SetSimulationMode(1);
  }
  // Loads each atomic position into a plain vector, in X..B order, so a whole row can be compared
  // with EXPECT_EQ.
  static std::vector<int32_t> positions() {
    std::vector<int32_t> p;
    for (auto& v : simulated().position) p.push_back(v.load());
    return p;
  }
};

struct SimRow {
  const char* name;
  // Runs before the trace is cleared, so any lines it traces are not counted against the row.
  std::function<void()> arrange;
  // Gets a pointer to the row's use value, preset to -1, and returns the command's result, which
  // must be 1.
  std::function<int32_t(int32_t*)> call;
  std::vector<int32_t> positions;  // X..B afterwards
  int32_t use;                     // -1: not a move with a figure
  // Optional extra checks on the simulated outputs, probe value or hooks; left null when the
  // positions say enough.
  std::function<void()> check;
};

// Worked through the rows. The profile relative move starts from {6,2,3,4,5}, and -6 on X gives
// {0,2,3,4,5}. The ramp with X and Y locked keeps 11 and 22 and sets Z, A and B to 9, 10 and 11.
// After the mask reset, 0x14 carries Z and B: 9+5=14 and 11+5=16. The probe with 0x05 takes Z's
// 14. Output 33 modulo 32 is output 1.
TEST_F(MotionSimulationTest, EachCommandChangesTheSimulatedBoard) {
  const int32_t ramp_to[5] = {7, 8, 9, 10, 11};
  auto none = [] {};
  const std::vector<SimRow> rows = {
      // Right after load every axis is locked: absolute moves leave the positions.
      {"absolute move at load", [] { reset_axis_enable_mask(); },
       [](int32_t* u) { return _CRVN_MoveProfileAbsBuf(0x1F, 100, 1, 2, 3, 4, 5, u); }, {0, 0, 0, 0, 0}, 10,
       nullptr},
      {"relative moves move whatever the masks", [] { reset_axis_enable_mask(); },
       [](int32_t* u) { return _CRVN_MoveSpeedRelBuf(100, 5, 0, 0, 0, 0, u); }, {5, 0, 0, 0, 0}, 10, nullptr},
      {"local relative move", none, [](int32_t* u) { return _CRVN_MoveSpeedRelLocalBuf(1, 1, 2, 3, 4, 5, u); },
       {6, 2, 3, 4, 5}, 10, [] { EXPECT_FALSE(command_packet().pending()); }},
      {"profile relative move", none, [](int32_t* u) { return _CRVN_MoveProfileRelBuf(1, -6, 0, 0, 0, 0, u); },
       {0, 2, 3, 4, 5}, 10, nullptr},
      {"absolute move with offsets on the enabled axes",
       [] {
         // Locks Z, A and B (bits 2 to 4). The absolute move then sets only X and Y, each with its
         // offset: 10+1=11 and 20+2=22.
         LockAxis(0x1C);
         SetOffset(1, 2, 3, 4, 5);
       },
       [](int32_t* u) { return _CRVN_MoveSpeedAbsBuf(0x1F, 100, 10, 20, 30, 40, 50, u); }, {11, 22, 3, 4, 5}, 10,
       nullptr},
      {"ramp sets the positions of the enabled axes", [] { LockAxis(0x03); },
       [&](int32_t*) { return _CRVN_RampDownAbsBuf(0x1F, ramp_to, ramp_to, ramp_to, ramp_to); }, {11, 22, 9, 10, 11},
       -1, nullptr},
      {"arc ends at X, Y", none, [](int32_t*) { return _CRVN_MoveArcXYBuf(0, 1, 1, -100, -200, 1, 1, 1); },
       {-100, -200, 9, 10, 11}, -1, nullptr},
      {"position write leaves the positions", none,
       [](int32_t*) { return _CRVN_WritePosition(0x1F, 0, 0, 0, 0, 0); }, {-100, -200, 9, 10, 11}, -1, nullptr},
      {"single-profile absolute move", none,
       [](int32_t*) { return _CRVN_MoveProfileAbsAsync(0x03, 1, 1, 1, 1, 500); }, {500, 500, 9, 10, 11}, -1,
       nullptr},
      {"single-profile relative move carries every axis bit", [] { reset_axis_enable_mask(); },
       [](int32_t*) { return _CRVN_MoveProfileRelAsync(0x14, 1, 1, 1, 1, 5); }, {500, 500, 14, 10, 16}, -1, nullptr},
      {"probe takes the highest axis", none, [](int32_t*) { return _CRVN_Probe(0x05, 1, 1, 1, 1, 1, 1, 1, 1); },
       {500, 500, 14, 10, 16}, -1, [] { EXPECT_EQ(simulated().probe.load(), 14); }},
      {"buffered output, number taken modulo 32", [] { simulated().outputs = 0; },
       [](int32_t*) { return _CRVN_SetOutputBuf(33, 1); }, {500, 500, 14, 10, 16}, -1,
       [] { EXPECT_EQ(simulated().outputs.load(), 1u); }},
      {"buffered outputs without the hook", none, [](int32_t*) { return _CRVN_SetOutputAllBuf(0xA0); },
       {500, 500, 14, 10, 16}, -1, [&] {
         // The whole output word becomes 0xA0, replacing the 1 left by the row before.
         EXPECT_EQ(simulated().outputs.load(), 0xA0u);
         EXPECT_TRUE(motion_hooks_.calls.empty());
       }},
      {"the rest change nothing", none,
       [](int32_t*) {
         int32_t r = 1;
         // Results are combined with bitwise AND, so with every command answering 1, r stays 1.
         r &= _CRVN_SetAnalogBuf(1, 1) & _CRVN_WaitBuf(1) & _CRVN_WaitInputStateBuf(1, 1, 1, 1, 1);
         r &= _CRVN_WriteUserMemBuf(1, 1) & _CRVN_SetOverrideStateBuf(1) & _CRVN_SetTHCStateBuf(1, 1);
         r &= _CRVN_SetTHCTarget(5) & _CRVN_MachineHome(0x1F, 1, 1, 1, 1, 1) & _CRVN_LockBoard();
         r &= _CRVN_UpdateSpeed(1, 1) & _CRVN_SlowStopMotors(1) & _CRVN_SlowStopAllAndClear();
         r &= _CRVN_StopMotorsAllAndClear();
         return r;
       },
       {500, 500, 14, 10, 16}, -1, [&] {
         // Outputs are still 0xA0, and the hook counts no slow stop, although two slow-stop
         // commands were called.
         EXPECT_EQ(simulated().outputs.load(), 0xA0u);
         EXPECT_EQ(motion_hooks_.slow_stops, 0);
       }},
  };

  for (const SimRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    int32_t use = -1;
    // Cleared after arrange and before the call, so the single-line check below sees only this
    // command's trace.
    TraceCapture::get().clear();
    EXPECT_EQ(row.call(&use), 1);
    EXPECT_EQ(positions(), row.positions);
    EXPECT_EQ(use, row.use);
    if (row.check) row.check();
    // A command that only sends traces in simulation too (ramps have no line).
    if (row.use != -1) {
      EXPECT_EQ(trace_lines().size(), 1u);
    }
  }
  // Checked once after all rows: no command in simulation sent a byte to the board.
  EXPECT_EQ(board_->write_count(), 0u);
}

}  // namespace
}  // namespace crvn::testing
