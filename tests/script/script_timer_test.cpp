// The two script-timer threads: calls only while connected, the lock and
// InTimerCall of timer 1, timer 2 ending for good after a failed call, and
// the stop within the shared budget of the unload.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>

#include "crvn2/events.h"
#include "script/script_timers.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

class ScriptTimerTest : public ScriptHostFixture {
 protected:
  // Reads a global of the timer state once its thread has ended.
  std::string timer_global(const std::string& name) {
    EXPECT_TRUE(eventually([] { return !script::ScriptTimer2Running(); }));
    return run(script::TimerScriptState(), "return " + name);
  }
};

TEST_F(ScriptTimerTest, TimerScriptFailingOnItsThirdCallIsCalledThreeTimesAndStops) {
  write_timer(
      "calls = 0\n"
      "function CRVNScriptTimer()\n"
      "  calls = calls + 1\n"
      "  if calls == 3 then error('third call') end\n"
      "end\n");
  load(2);
  Connected.store(1);
  EXPECT_EQ(timer_global("calls"), "3");
  const auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "CRVNDLLScriptTimer Error");
  EXPECT_NE(boxes[0].text.find("third call"), std::string::npos);
  // The unload does not wait for a thread that has ended.
  int polls = 50;
  script::StopScriptTimers(polls);
  EXPECT_EQ(polls, 50);
}

TEST_F(ScriptTimerTest, AStartUpAfterAnUnloadRestartsTheTimersWithoutReadingTheScriptsAgain) {
  write_timer("loads = (loads or 0) + 1\nfunction CRVNScriptTimer() end\n");
  load(1);
  int polls = 50;
  script::StopScriptTimers(polls);
  // The thread idles in 100 ms sleeps; on a loaded machine it may see its
  // stop flag only after the budget, and it ends then.
  ASSERT_TRUE(eventually([] { return !script::ScriptTimer2Running(); }));
  load(1);
  EXPECT_TRUE(script::ScriptTimer2Running());
  polls = 50;
  script::StopScriptTimers(polls);
  EXPECT_EQ(timer_global("loads"), "1");
}

TEST_F(ScriptTimerTest, TimersIdleWhileNoBoardIsConnected) {
  write_timer("calls = 0\nfunction CRVNScriptTimer() calls = calls + 1 end\n");
  load(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int polls = 50;
  script::StopScriptTimers(polls);
  EXPECT_EQ(timer_global("calls"), "0");
}

TEST_F(ScriptTimerTest, TimerOneCallsUnderTheLockSoItsBoardCallsReachTheHooks) {
  write_main(
      "ticks, hooked = 0, 0\n"
      "function WriteParameter(n, v) hooked = hooked + 1 return v end\n"
      "function CRVNScriptTimer() ticks = ticks + 1 CRVN_WriteParameter(9, ticks) end\n");
  _CRVN_SetSimulationMode(1);
  load(1);
  Connected.store(1);
  EXPECT_TRUE(eventually([] { return run_main("return ticks >= 3") == "true"; }));
  EXPECT_TRUE(TraceCapture::contains("WriteParameter N\xB0" "9 = 1 (0x1), WaitCompletion=1"))
      << "the timer's board call was traced";
  int polls = 50;
  script::StopScriptTimers(polls);
  EXPECT_FALSE(script::ScriptTimer1Running());
  EXPECT_GT(polls, 0);
  const std::string r = run_main("return ticks == hooked and ticks > 0");
  EXPECT_EQ(r, "true");
  EXPECT_FALSE(InTimerCall.load());
}

TEST_F(ScriptTimerTest, BoardCallsOfTheTimerScriptAloneDoNotCallHooks) {
  write_main("hooked = 0\nfunction WriteParameter(n, v) hooked = hooked + 1 return v end\n");
  write_timer(
      "calls = 0\n"
      "function CRVNScriptTimer() calls = calls + 1 CRVN_WriteParameter(8, 1)\n"
      "  if calls == 3 then error('enough') end end\n");
  _CRVN_SetSimulationMode(1);
  load(1);
  Connected.store(1);
  EXPECT_EQ(timer_global("calls"), "3");
  EXPECT_EQ(run_main("return hooked"), "0");
}

// A thread of this process waits in openat(2) (the system call number that
// /proc shows first for a blocked thread).
bool thread_blocked_in_open() {
  DIR* d = ::opendir("/proc/self/task");
  bool found = false;
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/syscall");
    long number = -1;
    if (in >> number && number == SYS_openat) found = true;
  }
  if (d) ::closedir(d);
  return found;
}

TEST_F(ScriptTimerTest, AStopThatOutlivesTheBudgetGoesOnAfterFiftyPolls) {
  // The timer call blocks outside the script until the test writes a line
  // into a pipe: nothing inside the interpreter can end it.
  const std::string fifo = dir_.file("release");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_timer("function CRVNScriptTimer() SetStatus('in the call') local f = io.open('" + fifo +
              "') f:read('*l') f:close() end\n");
  Connected.store(1);
  load(1);
  ASSERT_TRUE(eventually([] { return script::ScriptStatusText() == "in the call"; }));
  // Until it is inside the open, a stop would still break the call off.
  ASSERT_TRUE(eventually(thread_blocked_in_open));
  int polls = 50;
  const auto start = std::chrono::steady_clock::now();
  script::StopScriptTimers(polls);
  EXPECT_EQ(polls, 0);
  EXPECT_TRUE(script::ScriptTimer2Running());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::ofstream(fifo) << "go\n";
  // Its stop flag still stands: the thread ends after its call.
  EXPECT_TRUE(eventually([] { return !script::ScriptTimer2Running(); }));
}

// A timer function that never returns by itself: the stop breaks it off
// within the budget, in both states, and no box is shown for it.
TEST_F(ScriptTimerTest, AStopEndsATimerCallThatNeverReturnsWithinTheBudget) {
  write_main("function CRVNScriptTimer() SetStatus('timer 1') while true do end end\n");
  write_timer("function CRVNScriptTimer() while CRVN_GetZParams(2) == 0 do end end\n");
  Connected.store(1);
  load(1);
  ASSERT_TRUE(eventually([] { return script::ScriptStatusText() == "timer 1"; }));
  int polls = 50;
  script::StopScriptTimers(polls);
  EXPECT_GT(polls, 0);
  EXPECT_FALSE(script::ScriptTimer1Running());
  EXPECT_FALSE(script::ScriptTimer2Running());
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  EXPECT_FALSE(InTimerCall.load());
  // The lock that timer 1 held is free again.
  EXPECT_EQ(run_main("return 1"), "1");
}

// A timer function the script removed is called all the same and fails as
// a protected call of nil does: timer 1 shows its box and goes on, timer 2
// shows its box and ends.
TEST_F(ScriptTimerTest, ATimerFunctionTheScriptRemovedShowsTheNilCallBox) {
  write_main("function CRVNScriptTimer() CRVNScriptTimer = nil end\n");
  write_timer("function CRVNScriptTimer() CRVNScriptTimer = nil end\n");
  Connected.store(1);
  load(1);
  EXPECT_TRUE(eventually([] { return !script::ScriptTimer2Running(); }));
  EXPECT_TRUE(eventually([&] { return ui_.boxes().size() >= 3; }));
  EXPECT_TRUE(script::ScriptTimer1Running());
  std::vector<std::string> boxes = box_texts();
  std::sort(boxes.begin(), boxes.end());
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "CRVNDLLScriptTimer Error | attempt to call a nil value");
  for (size_t i = 1; i < boxes.size(); ++i) EXPECT_EQ(boxes[i], "CRVNScriptTimer Error | attempt to call a nil value");
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), boxes[0]), 1);
}

}  // namespace
}  // namespace crvn::testing
