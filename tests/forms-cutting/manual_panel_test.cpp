// The manual panel's board calls: valves, igniter and jogs, and the stop
// that a lost release still gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/board_api.h"
#include "forms/cutting/manual_panel.h"

namespace crvn::forms {
namespace {

// A board that logs the calls the panel makes.
std::vector<std::string>* g_log = nullptr;

// Logs "SetOutput output state" and reports success, so the panel's valve and igniter calls show
// up in the log in the order they were made.
int32_t LogSetOutput(int32_t output, int32_t state) {
  g_log->push_back("SetOutput " + std::to_string(output) + " " + std::to_string(state));
  return 1;
}
// Logs the mask, the speed and the five targets; none of the expected logs end in " use", so the
// panel passes a null pointer as the last argument.
int32_t LogMove(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t* use) {
  g_log->push_back("Move " + std::to_string(mask) + " " + std::to_string(speed) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(a) + " " + std::to_string(b) +
                   (use ? " use" : ""));
  return 1;
}
int32_t LogStop() {
  g_log->push_back("SlowStopAllAndClear");
  return 0;  // a failing board changes nothing
}

class ManualPanelTest : public ::testing::Test {
 protected:
  // g_log must point at log_ before any panel exists, because the logging functions write through
  // it; api_{} leaves every other board entry null. Valve i drives output i + 1, so SetValve(8)
  // gives output 9 and SetValve(0) gives output 1, and the igniter is output 10.
  ManualPanelTest() {
    g_log = &log_;
    api_.SetOutput = LogSetOutput;
    api_.MoveProfileAbsBuf = LogMove;
    api_.SlowStopAllAndClear = LogStop;
    SetBoardApiForTesting(&api_);
    outputs_.igniter = 10;
    for (int i = 0; i < kValveCount; ++i) outputs_.valve[i] = i + 1;
  }
  // Clears the board hook and the log pointer so no later test writes into this fixture's freed
  // vector.
  ~ManualPanelTest() override {
    SetBoardApiForTesting(nullptr);
    g_log = nullptr;
  }
  BoardApi api_{};
  std::vector<std::string> log_;
  OxyOutputs outputs_;
  MachineScales scales_;
};

// With the default MachineScales, XY speed 10 is sent as 6400 with X mask 1 and target 192000, and
// Z speed 10 as 3200 with mask 4; each release adds exactly one stop.
TEST_F(ManualPanelTest, JogMovesWhileHeldAndStopsOnRelease) {
  ManualPanel panel(outputs_, scales_);
  panel.JogDown(JogButton::kXPlus, 10, 5);
  panel.JogUp();
  panel.JogDown(JogButton::kZUp, 10, 5);
  panel.JogUp();
  EXPECT_EQ(log_, (std::vector<std::string>{"Move 1 6400 192000 0 0 0 0", "SlowStopAllAndClear",
                                            "Move 4 3200 0 0 0 0 0", "SlowStopAllAndClear"}));
}

// Y speed 20 goes out as 12800 with mask 2. The first ReleaseLost stops the jog and then drops the
// igniter, and it clears both states even though LogStop reports failure.
TEST_F(ManualPanelTest, ALostReleaseStillStopsOnce) {
  ManualPanel panel(outputs_, scales_);
  panel.JogDown(JogButton::kYMinus, 20, 5);
  panel.IgniterDown();
  panel.ReleaseLost();
  panel.ReleaseLost();  // nothing held any more
  EXPECT_EQ(log_, (std::vector<std::string>{"Move 2 12800 0 0 0 0 0", "SetOutput 10 1", "SlowStopAllAndClear",
                                            "SetOutput 10 0"}));
  EXPECT_FALSE(panel.jogging());
  EXPECT_FALSE(panel.igniting());
}

TEST_F(ManualPanelTest, ValvesAndIgniterDriveTheirOutputs) {
  ManualPanel panel(outputs_, scales_);
  panel.SetValve(8, true);
  panel.SetValve(0, false);
  panel.SetValve(9, true);  // no such valve
  panel.IgniterDown();
  panel.IgniterUp();
  EXPECT_EQ(log_, (std::vector<std::string>{"SetOutput 9 1", "SetOutput 1 0", "SetOutput 10 1", "SetOutput 10 0"}));
}

}  // namespace
}  // namespace crvn::forms
