// The cutting-process sequence: step results and their end states, trace
// lines and boxes, one worker per announced step, the break and its waits,
// the lock waits that fail, and the small value exports.
#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "board_emulator/board_model.h"

#include "core/runtime/shutdown_budget.h"
#include "crvn2/events.h"
#include "script/script_host.h"
#include "script/cutting_events_state.h"
#include "emulated_boards.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

constexpr const char* kSteps =
    "log = ''\n"
    "function note(s) log = log .. s .. ';' end\n"
    "function EventManualControl() note('manual') return 0 end\n"
    "function EventStartProcess() note('start') while CRVN_GetZParams(1) == 0 do end return 0 end\n"
    "function EventRapidToXY() note('rapid') return 1 end\n"
    "function EventToolDown() note('tooldown') return 'abc' end\n"
    "function EventDrilling() note('drill') end\n"
    "function EventFeeding() error('feed failed') end\n"
    "function EventLiftUp() note('lift') return '0.4' end\n";

class CuttingEventsTest : public ScriptHostFixture {
 protected:
  void load_steps(const std::string& extra = "function EventBreakProcess() note('break') end\n") {
    write_main(std::string(kSteps) + extra);
    load();
    ASSERT_EQ(script::MainScriptLoaded.load(), 1);
  }
  // Announces state and waits until every worker has ended.
  void announce(int32_t state) {
    EXPECT_EQ(_CRVN_ProcessEvent(state), 0);
    script::WaitForEventWorkersForTests();
  }
  std::string log() { return run_main("return log"); }
};

TEST_F(CuttingEventsTest, EachStepResultLeavesItsStateTraceAndBox) {
  load_steps();
  const std::string kSuccess = "Traitement Event termin\xE9" " avec succ\xE8" "s";
  const std::string kReturnCaption = "Erreur : Les fonction Eventxxx doivent retourner 0=SUCCESS";
  struct Row {
    int32_t state;
    const char* announced;  // the first trace line
    int32_t end_state;
    std::string trace;      // a further line, or empty
    std::string box;        // "caption | text", or empty
  } rows[] = {
      // Right after load the state is 0x3333, so step 0 can start.
      {0, "--------  PROCESS EVENT 0x0 EVENT_MANUALCONTROL", 0, kSuccess, ""},
      {2, "--------  PROCESS EVENT 0x2 EVENT_RAPIDTOXY", 0xFFFF, "Processus interompu dans le script", ""},
      {3, "--------  PROCESS EVENT 0x3 EVENT_TOOLDOWN", 0xFFFF, "", kReturnCaption + " | abc"},
      {4, "--------  PROCESS EVENT 0x4 EVENT_DRILLING", 0xFFFF, "", kReturnCaption + " | "},
      {5, "--------  PROCESS EVENT 0x5 EVENT_FEEDING", 0xFFFF, "", "Erreur appel fonction Eventxxx | "},
      {6, "--------  PROCESS EVENT 0x6 EVENT_LIFTUP", 0, kSuccess, ""},  // '0.4' rounds to 0
      {7, "--------  PROCESS EVENT 0x7 EVENT_PARKTOOL", 0, "", ""},      // no such function
      {9, "--------  PROCESS EVENT 0x9 ***UNKNOWN***", 0xFFFF, "", ""},
  };
  for (const Row& r : rows) {
    TraceCapture::clear();
    ui_.clear();
    announce(r.state);
    const auto lines = TraceCapture::all();
    ASSERT_FALSE(lines.empty()) << r.state;
    EXPECT_EQ(lines[0], r.announced);
    EXPECT_EQ(_CRVN_EventProcessing(), r.end_state) << r.state;
    if (!r.trace.empty()) {
      EXPECT_TRUE(TraceCapture::contains(r.trace)) << r.state;
    }
    const auto boxes = box_texts();
    if (r.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << r.state << ": " << boxes[0];
    } else {
      ASSERT_EQ(boxes.size(), 1u) << r.state;
      EXPECT_EQ(boxes[0].substr(0, r.box.size()), r.box) << r.state;
    }
  }
  EXPECT_EQ(log(), "manual;rapid;tooldown;drill;lift;");
  EXPECT_FALSE(InEvent.load());
  EXPECT_FALSE(script::LuaMutex()->owned_by_caller());
}

TEST_F(CuttingEventsTest, AFailedStepShowsTheScriptsErrorText) {
  load_steps();
  announce(5);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("feed failed"), std::string::npos);
}

TEST_F(CuttingEventsTest, AnnouncingTheRunningStepAgainStartsNoSecondWorker) {
  load_steps();
  EXPECT_EQ(_CRVN_ProcessEvent(1), 0);
  EXPECT_TRUE(eventually([] { return InEvent.load(); }));
  EXPECT_EQ(_CRVN_ProcessEvent(1), 0);
  EXPECT_EQ(_CRVN_EventProcessing(), 1);
  // The step waits for the host's torch-down parameters.
  EXPECT_EQ(_CRVN_SetTorchDownParams(7, 1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
  script::WaitForEventWorkersForTests();
  EXPECT_EQ(_CRVN_EventProcessing(), 0);
  EXPECT_EQ(log(), "start;");
  EXPECT_EQ(run_main("return CRVN_GetZParams(0), CRVN_GetZParams(9), CRVN_GetZParams(10)"), "7,9,nil");
  EXPECT_TRUE(TraceCapture::contains("CRVN_SetTorchDownParams - ToolNumber = 7mm/mn"));
}

// Announcements quicker than the workers start: each worker runs the step
// it was announced with, in the order of the announcements, and each
// step's board call reaches its hook.
TEST_F(CuttingEventsTest, StepsAnnouncedInQuickSuccessionEachRunOnceInTheirOrder) {
  write_main(
      "log = ''\n"
      "function WriteParameter(n, v) log = log .. 'h' .. n .. ';' return v end\n"
      "function step(n) log = log .. n .. ';' CRVN_WriteParameter(n, 0) return 0 end\n"
      "function EventStartProcess() return step(1) end\n"
      "function EventRapidToXY() return step(2) end\n"
      "function EventToolDown() return step(3) end\n");
  _CRVN_SetSimulationMode(1);
  load();
  ASSERT_EQ(script::MainScriptLoaded.load(), 1);
  for (int round = 0; round < 20; ++round) {
    for (int32_t state : {1, 2, 3}) EXPECT_EQ(_CRVN_ProcessEvent(state), 0);
    script::WaitForEventWorkersForTests();
    ASSERT_EQ(log(), "1;h1;2;h2;3;h3;") << "round " << round;
    ASSERT_EQ(run_main("log = ''"), "");
    EXPECT_EQ(_CRVN_EventProcessing(), 0);
  }
  EXPECT_TRUE(ui_.boxes().empty());
}

// Whoever takes "LUAMutex" finds the event and timer flags of the previous
// holder cleared: a step and a timer-1 call clear theirs before they
// release the lock.
TEST_F(CuttingEventsTest, TheLockIsNeverFreeWhileAnActivityFlagIsSet) {
  write_main(
      "function EventStartProcess() return 0 end\n"
      "function EventRapidToXY() return 0 end\n"
      "function CRVNScriptTimer() end\n");
  load(0);
  ASSERT_EQ(script::MainScriptLoaded.load(), 1);
  Connected.store(1);
  std::atomic<bool> stop{false};
  std::atomic<int> stale{0}, taken{0};
  std::thread watcher([&] {
    platform::NamedMutex* mu = script::LuaMutex();
    while (!stop.load()) {
      if (!mu->wait(0)) continue;
      ++taken;
      if (InEvent.load() || InTimerCall.load()) ++stale;
      mu->release();
    }
  });
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(_CRVN_ProcessEvent(1 + i % 2), 0);
    script::WaitForEventWorkersForTests();
  }
  stop.store(true);
  watcher.join();
  Connected.store(0);
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(stale.load(), 0) << "of " << taken.load();
}

TEST_F(CuttingEventsTest, ABreakWithoutAnyWorkerCountsToAHundredAndEnablesTheAxes) {
  load_steps();
  announce(0xFFFF);
  EXPECT_TRUE(TraceCapture::contains("--------  PROCESS EVENT 0xffff EVENT_BREAKPROCESS"));
  EXPECT_TRUE(TraceCapture::contains("PROCESS EVENT EVENT_BREAKPROCESS REQUESTED"));
  EXPECT_TRUE(TraceCapture::contains("PROCESS EVENT EVENT_BREAKPROCESS COMPLETED 100"));
  EXPECT_EQ(AxisEnableMask.load(), 0xFFFFFFFFu);
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
  EXPECT_EQ(log(), "break;");

  // Announced again while the state is still 0xFFFF: only the first line.
  reset_axis_enable_mask();
  TraceCapture::clear();
  announce(0xFFFF);
  EXPECT_EQ(TraceCapture::all(), std::vector<std::string>{"--------  PROCESS EVENT 0xffff EVENT_BREAKPROCESS"});
  EXPECT_EQ(AxisEnableMask.load(), 0u);
  EXPECT_EQ(log(), "break;");
}

TEST_F(CuttingEventsTest, ABreakAfterAFinishedStepWaitsOnce) {
  load_steps();
  announce(0);
  announce(0xFFFF);
  EXPECT_TRUE(TraceCapture::contains("PROCESS EVENT EVENT_BREAKPROCESS COMPLETED 1"));
  // A worker that starts after the break finds no step: 0xFFFF stays.
  script::WaitForEventWorkersForTests();
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
}

TEST_F(CuttingEventsTest, ABreakWithoutBreakFunctionStillEnablesTheAxes) {
  load_steps("");
  announce(0xFFFF);
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_EQ(AxisEnableMask.load(), 0xFFFFFFFFu);
  EXPECT_TRUE(TraceCapture::contains("PROCESS EVENT EVENT_BREAKPROCESS COMPLETED 100"));
}

TEST_F(CuttingEventsTest, AFailingBreakFunctionShowsItsBoxAndGoesOn) {
  load_steps("function EventBreakProcess() error('cannot stop') end\n");
  announce(0xFFFF);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].caption, "Erreur appel fonction EventBreakProcess");
  EXPECT_NE(ui_.boxes()[0].text.find("cannot stop"), std::string::npos);
  EXPECT_EQ(AxisEnableMask.load(), 0xFFFFFFFFu);
}

TEST_F(CuttingEventsTest, WithoutMainScriptEveryAnnouncementOnlySetsStateZero) {
  load();
  announce(3);
  EXPECT_EQ(_CRVN_EventProcessing(), 0);
  announce(0xFFFF);
  EXPECT_EQ(_CRVN_EventProcessing(), 0);
  EXPECT_EQ(AxisEnableMask.load(), 0u);
}

TEST_F(CuttingEventsTest, StepsAndBreaksWhoseLockWaitFailsRunNoScriptAndReleaseNothing) {
  load_steps();
  script::SetScriptLockWaitsForTests(0, 20);
  std::promise<void> held, done;
  std::thread holder([&] {
    script::LuaMutex()->wait(platform::kInfinite);
    held.set_value();
    done.get_future().wait();
    EXPECT_TRUE(script::LuaMutex()->release()) << "still held by its owner";
    EXPECT_FALSE(script::LuaMutex()->owned_by_caller());
  });
  held.get_future().wait();
  announce(0xFFFF);
  EXPECT_TRUE(TraceCapture::contains("PROCESS EVENT EVENT_BREAKPROCESS COMPLETED 100"));
  EXPECT_EQ(AxisEnableMask.load(), 0xFFFFFFFFu);
  announce(1);
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
  EXPECT_FALSE(InEvent.load());
  done.set_value();
  holder.join();
  EXPECT_EQ(log(), "");
}

// The unload breaks off a step that never returns, a worker still waiting
// for its turn runs nothing, both threads are joined, the stop's own error
// shows no box, and the script lock is free again.
TEST_F(CuttingEventsTest, TheUnloadBreaksOffTheRunningStepAndJoinsEveryWorker) {
  write_main(
      "log = ''\n"
      "function EventStartProcess() log = log .. 'start;' CRVN_SetCuttingSpeed(1) while true do end end\n"
      "function EventRapidToXY() log = log .. 'rapid;' return 0 end\n");
  load();
  ASSERT_EQ(script::MainScriptLoaded.load(), 1);
  EXPECT_EQ(_CRVN_ProcessEvent(1), 0);
  while (_CRVN_GetCuttingSpeed() != 1) std::this_thread::yield();
  EXPECT_EQ(_CRVN_ProcessEvent(2), 0);  // waits for its turn behind the endless step
  int polls = ShutdownBudget::kPolls;
  EXPECT_TRUE(script::StopEventWorkers(polls));
  EXPECT_FALSE(script::EventWorkersRunning());
  EXPECT_GT(polls, 0);
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
  EXPECT_TRUE(box_texts().empty()) << box_texts()[0];
  ASSERT_TRUE(script::LuaMutex()->wait(0));
  script::LuaMutex()->release();
  EXPECT_EQ(log(), "start;");
  // Until the next load no step runs.
  announce(3);
  EXPECT_EQ(log(), "start;");
  load();
  announce(2);
  EXPECT_EQ(log(), "start;rapid;");
}

TEST_F(CuttingEventsTest, ValueExportsTraceTheirValues) {
  load_steps();
  // The state at load counts as traced already.
  EXPECT_EQ(_CRVN_EventProcessing(), 0x3333);
  announce(2);
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
  EXPECT_EQ(_CRVN_EventProcessing(), 0xFFFF);
  int traced = 0;
  for (const auto& l : TraceCapture::all()) {
    EXPECT_EQ(l.find("new state = 0x3333"), std::string::npos);
    traced += l == "CRVN_EventProcessing new state = 0xffff";
  }
  EXPECT_EQ(traced, 1);
  run_main("CRVN_SetCuttingSpeed(1234.5)");
  EXPECT_EQ(_CRVN_GetCuttingSpeed(), 1234);
  EXPECT_TRUE(TraceCapture::contains("CRVN_GetCuttingSpeed = 1234mm/mn"));
  EXPECT_EQ(_CRVN_SetLanguage(), 0);
  EXPECT_EQ(run_main("return CRVN_EventProcessing()"), "65535");
}

// The sample scripts of examples/scripts drive an emulated board through
// the whole sequence, the timer script polling it meanwhile.
TEST_F(CuttingEventsTest, TheSampleSequenceMovesTheEmulatedBoard) {
  for (const char* name : {"CRVN2DLLScript.lua", "CRVN2DLLScriptTimer.lua"}) {
    std::ifstream in(std::string(CRVN2_EXAMPLE_SCRIPTS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    write_file(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  emu::BoardModel model;  // outlives the board that calls it
  EmulatedBoards boards;
  boards.add("board0", &model);
  load(5);
  ASSERT_EQ(_CRVN_Connect(0), 1);
  // The board runs one buffered command per status read: read until the
  // buffer reports empty.
  auto position = [&] {
    int32_t status = 0;
    for (int i = 0; i < 100 && !(status & 0x20); ++i) _CRVN_GetBoardStatus(1, &status);
    const emu::BoardState st = model.state();
    return std::vector<int32_t>{st.position[0], st.position[1], st.position[2]};
  };
  for (int32_t step = 1; step <= 8; ++step) {
    announce(step);
    EXPECT_EQ(_CRVN_EventProcessing(), 0) << step << ": " << (box_texts().empty() ? "" : box_texts()[0]);
    if (step == 5) {
      EXPECT_EQ(position(), (std::vector<int32_t>{5000, 3500, -400}));
    }
  }
  EXPECT_EQ(position(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(_CRVN_GetCuttingSpeed(), 1800);
  announce(0xFFFF);
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  auto count = [&](const std::string& name) {
    const auto log = model.log();
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& l) { return l.rfind(name + " ", 0) == 0 || l == name; });
  };
  // The board's thread takes the last writes in on its own time.
  EXPECT_TRUE(eventually([&] { return count("SlowStopAllAndClear") == 1; }));
  EXPECT_EQ(count("MoveProfileAbsBuf"), 6);
  EXPECT_GE(count("SetOutputBuf"), 3);
  EXPECT_NE(script::ScriptStatusText(), "");
  EXPECT_EQ(_CRVN_Disconnect(), 1);
}

}  // namespace
}  // namespace crvn::testing
