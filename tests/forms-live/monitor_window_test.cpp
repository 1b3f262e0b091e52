// The two status monitors as windows: what a poller pass shows in them,
// the trace's memo lines, every control change made on the UI thread
// whatever thread handed the value, and an unload while the poller runs.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/commands/board_link.h"
#include "core/runtime/monitor_thread.h"
#include "core/runtime/shutdown_budget.h"
#include "core/runtime/trace.h"
#include "fake_board_api.h"
#include "forms/monitors/monitor_link.h"
#include "forms/monitors/status_monitor2.h"
#include "forms/runtime/ui_thread.h"
#include "manual_ui.h"
#include "script/script_state.h"
#include "scripted_board.h"

namespace crvn::forms {
namespace {

// Counts control changes and those made off the UI thread.
class ThreadCheckingObserver : public ControlObserver {
 public:
  void control_changed(Control&, Change) override {
    ++changes;
    if (!ui_thread().on_ui_thread()) ++off_thread;
  }
  std::atomic<int> changes{0};
  std::atomic<int> off_thread{0};
};

class MonitorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_kind_ = MonitorKind.load();
    script::SetScriptStatusText("");
  }
  void TearDown() override {
    MonitorKind.store(saved_kind_);
    trace::reset();
    Connected.store(0);
  }
  testing::ManualUi ui_;
  int32_t saved_kind_ = 0;
};

uint32_t Checked(const std::array<CheckBox*, 32>& boxes) {
  uint32_t bits = 0;
  for (int i = 0; i < 32; ++i) bits |= boxes[i]->Checked() ? 1u << i : 0u;
  return bits;
}

TEST_F(MonitorWindow, FirstKindShowsAPassOnlyOnTheUiThreadsTurn) {
  testing::FakeBoardApi board;
  MonitorKind.store(1);
  TStatusMonitor mon;
  EXPECT_EQ(mon.StatusMsg->Caption(), "--");
  EXPECT_EQ(mon.AIN1->Caption(), "AIN1");
  board.set_status(7, static_cast<int32_t>(0x80000000u));
  board.set_status(9, 1023);
  board.set_status(10, 7);
  board.set_outputs(0xFFFFFFFFu);
  script::SetScriptStatusText("Per\xE7" "age");  // 8-bit text

  MonitorPollPass(1);
  EXPECT_EQ(Checked(mon.IN), 0u);  // nothing before the UI thread drains
  ui_.run_pending();
  EXPECT_EQ(Checked(mon.IN), 0x80000000u);
  EXPECT_TRUE(mon.IN[31]->Checked());
  EXPECT_EQ(Checked(mon.OUT), 0xFFFFFFFFu);
  EXPECT_EQ(mon.AIN1->Caption(), "AIN1 = 1023");
  EXPECT_EQ(mon.AIN2->Caption(), "AIN2 = 7");
  EXPECT_EQ(mon.StatusMsg->Caption(), "Perçage");
}

TEST_F(MonitorWindow, SecondKindShowsStatusBitsAndKeepsTextOnFailedOutputRead) {
  testing::FakeBoardApi board;
  MonitorKind.store(2);
  TStatusMonitor1 mon;
  board.set_status(0, static_cast<int32_t>(0xFFC10081u));  // bits 16 and 22-31 have no box
  script::SetScriptStatusText("premier");
  MonitorPollPass(2);
  ui_.run_pending();
  EXPECT_EQ(mon.StatusMsg->Caption(), "premier");
  std::vector<std::string> ticked;
  for (CheckBox* b : mon.StatusBoxes) {
    if (b->Checked()) ticked.push_back(b->name());
  }
  EXPECT_EQ(ticked, (std::vector<std::string>{"XMoving", "AU"}));

  script::SetScriptStatusText("second");
  board.fail("GetOutputAll", 0);
  MonitorPollPass(2);
  ui_.run_pending();
  EXPECT_EQ(mon.StatusMsg->Caption(), "premier");
}

TEST_F(MonitorWindow, TraceLinesFillTheMemoInBatchesUpToItsLimit) {
  MonitorKind.store(2);
  TStatusMonitor1 mon;
  _CRVN_SetVerboseMode(1);
  trace::line("GetInput N\xB0" "%d = %d", 3, 1);
  AddStatusMemoLine("SetStatus text");
  const int queued = ui_.run_pending();
  EXPECT_EQ(queued, 1);  // both lines in one drain
  ASSERT_EQ(mon.MemoStatus->Lines().size(), 2u);
  EXPECT_NE(mon.MemoStatus->Lines()[0].find("GetInput N°3 = 1"), std::string::npos);
  EXPECT_EQ(mon.MemoStatus->Lines()[1], "SetStatus text");

  // Within the tick (100 ms) of that drain a new line waits for its end.
  trace::line("line %d", 0);
  ui_.run_pending();
  EXPECT_EQ(mon.MemoStatus->Lines().size(), 2u);
  ui_.clock().advance_ms(60);
  ui_.run_pending();
  EXPECT_EQ(mon.MemoStatus->Lines().size(), 2u);
  ui_.clock().advance_ms(40);
  ui_.run_pending();
  EXPECT_EQ(mon.MemoStatus->Lines().size(), 3u);

  for (size_t i = 1; i < kMemoLineLimit + 10; ++i) {
    trace::line("line %zu", i);
    if (i % 700 == 0) {
      ui_.clock().advance_ms(100);
      ui_.run_pending();
    }
  }
  ui_.clock().advance_ms(100);
  ui_.run_pending();
  const std::vector<std::string>& lines = mon.MemoStatus->Lines();
  ASSERT_EQ(lines.size(), kMemoLineLimit);
  EXPECT_NE(lines.back().find("line " + std::to_string(kMemoLineLimit + 9)), std::string::npos);
  EXPECT_NE(lines.front().find("line 10"), std::string::npos);  // the two first lines and 0-9 fell out
}

TEST_F(MonitorWindow, EveryControlChangeRunsOnTheUiThread) {
  testing::FakeBoardApi board;
  MonitorKind.store(2);
  auto mon = std::make_unique<TStatusMonitor1>();
  ThreadCheckingObserver observer;
  mon->set_observer(&observer);
  board.set_status(7, 0x5);
  board.set_outputs(0x3);
  Connected.store(1);
  _CRVN_SetVerboseMode(1);

  ASSERT_TRUE(start_monitor_thread(1, &MonitorPollPass));
  std::thread host([] {
    for (uint32_t i = 0; i < 200; ++i) {
      ShowMonitorOutputs(i);
      ShowMonitorStatus(i);
      trace::line("host %u", i);
    }
  });
  host.join();
  // Until the poller's values are on screen (they win over the host's).
  while (!(mon->IN[0]->Checked() && mon->IN[2]->Checked())) {
    ASSERT_TRUE(ui_thread().wait_for_work(5000));
    ui_.clock().advance_ms(100);  // a drain held for the rest of a tick runs
    ui_.run_pending();
  }
  // The unload's polls run on the fake clock: give them no limit, so the
  // stop waits for the poller itself.
  ui_.clock().set_on_sleep([](int64_t) { std::this_thread::yield(); });
  ShutdownBudget budget(std::numeric_limits<int>::max());
  EXPECT_TRUE(stop_monitor_thread(budget));
  ui_.run_pending();
  EXPECT_GT(observer.changes.load(), 0);
  EXPECT_EQ(observer.off_thread.load(), 0);
  mon->set_observer(nullptr);
}

TEST_F(MonitorWindow, UnloadWhileThePollerRunsDropsItsLateValues) {
  testing::ScriptedBoard board;
  std::mutex mu;
  std::condition_variable cv;
  bool in_query = false, release = false;
  board.status = [&](int32_t, int32_t* v) {
    std::unique_lock<std::mutex> lock(mu);
    in_query = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    v[0] = 0xFF, v[1] = 0xFF, v[2] = 1, v[3] = 2;
    return 1;
  };
  board.outputs = [](int32_t* bits) {
    *bits = 0xFF;
    return 1;
  };
  MonitorKind.store(2);
  auto mon = std::make_unique<TStatusMonitor1>();
  Connected.store(1);
  ASSERT_TRUE(start_monitor_thread(1, &MonitorPollPass));
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return in_query; });
  }
  // The unload: the poller is stuck in its query past the budget.
  ShutdownBudget budget;
  EXPECT_FALSE(stop_monitor_thread(budget));
  DetachMonitors();
  mon.reset();  // the window goes while the poller still runs
  {
    std::lock_guard<std::mutex> lock(mu);
    release = true;
  }
  cv.notify_all();
  while (monitor_threads_alive() != 0) std::this_thread::yield();
  EXPECT_EQ(ui_.run_pending(), 0);  // nothing was handed over
  EXPECT_FALSE(MonitorAttached(2));
}

}  // namespace
}  // namespace crvn::forms
