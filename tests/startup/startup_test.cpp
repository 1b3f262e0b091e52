// Start-up and unload of the library, called directly: what each debug
// settings file leads to (trace switch, monitor, periods, the format-error
// box), the repeatable start-up, the unload's window order, and the shared
// unload budget with threads that do not end.
#include "core/runtime/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/commands/board_link.h"
#include "core/runtime/debug_settings.h"
#include "core/runtime/lifecycle_hooks.h"
#include "core/runtime/monitor_thread.h"
#include "core/runtime/shutdown_budget.h"
#include "core/runtime/trace.h"
#include "fake_clock.h"
#include "platform/clock.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using crvn::platform::LibraryWindow;
using Clock = std::chrono::steady_clock;

// Waits (at most 10 s: a loaded machine may run the thread late) until only
// `n` polling threads are left.
bool wait_for_pollers(int n) {
  auto until = Clock::now() + std::chrono::seconds(10);
  while (crvn::monitor_threads_alive() != n) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The recording port plus the window calls of load and unload.
class WindowRecordingUi : public crvn::platform::RecordingUi {
 public:
  void create_status_monitor(int32_t kind) override {
    std::function<void(int32_t)> hook;
    {
      std::lock_guard<std::mutex> lock(mu_);
      calls_.push_back("create " + std::to_string(kind));
      hook = on_create_;
    }
    if (hook) hook(kind);
  }
  void destroy_window(LibraryWindow w) override {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back("destroy " + std::to_string(static_cast<int>(w)));
  }
  std::vector<std::string> window_calls() const {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  void on_create(std::function<void(int32_t)> hook) {
    std::lock_guard<std::mutex> lock(mu_);
    on_create_ = std::move(hook);
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
  std::function<void(int32_t)> on_create_;
};

// What the start-up handed to the steps of other units.
struct Seen {
  std::vector<int32_t> verbose;
  std::vector<int32_t> script_periods;
  std::vector<float> lookahead;
  int motion_resets = 0;
};
Seen g_seen;

int32_t seen_verbose(int32_t mode) {
  g_seen.verbose.push_back(mode);
  return _CRVN_SetVerboseMode(mode);
}
void seen_scripts(int32_t period) { g_seen.script_periods.push_back(period); }
void seen_lookahead(float t) { g_seen.lookahead.push_back(t); }
void seen_motion_reset() { ++g_seen.motion_resets; }
int32_t fake_disconnect() {
  crvn::Connected.store(0);
  return 1;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    crvn::LifecycleHooks& h = crvn::lifecycle_hooks();
    h = crvn::default_lifecycle_hooks();
    h.set_verbose_mode = seen_verbose;
    h.start_scripts = seen_scripts;
    h.set_lookahead_time = seen_lookahead;
    h.reset_motion_state = seen_motion_reset;
    h.stop_script_timers = nullptr;
    h.disconnect = fake_disconnect;
    h.monitor_pass = nullptr;
    crvn::platform::set_host_folder_for_tests(dir_.path());
    crvn::platform::set_ui(&ui_);
  }
  void TearDown() override {
    crvn::shutdown();
    crvn::Connected.store(0);
    _CRVN_SetVerboseMode(0);
    crvn::trace::close_file();
    crvn::lifecycle_hooks() = crvn::default_lifecycle_hooks();
    crvn::platform::set_ui(nullptr);
    crvn::platform::set_host_folder_for_tests("");
  }
  void write_settings(const std::string& text) {
    std::ofstream(dir_.file("CRVN2Debug.ini"), std::ios::binary) << text;
  }
  std::string trace_file() const { return dir_.file("CRVN2DebugFile.txt"); }

  crvn::testing::TempDir dir_;
  WindowRecordingUi ui_;
};

struct SettingsRow {
  const char* name;
  const char* ini;  // nullptr: no file
  std::vector<int32_t> verbose;
  int32_t script_period;
  float lookahead;
  bool monitor_thread;
  std::vector<std::string> windows;
  size_t boxes;
};

TEST_F(StartupTest, DebugSettingsTable) {
  const SettingsRow rows[] = {
      {"no file", nullptr, {}, 200, 2.0f, false, {}, 0},
      {"empty file", "", {0}, 200, 2.0f, false, {}, 0},
      {"trace and file", "[Debug]\nVerbose=2\n", {2}, 200, 2.0f, false, {}, 0},
      {"period 3", "[DllControl]\nScriptTimerPeriod=3\n", {0}, 50, 2.0f, false, {}, 0},
      {"period 4", "[DllControl]\nScriptTimerPeriod=4\n", {0}, 50, 2.0f, false, {}, 0},
      {"period 5", "[DllControl]\nScriptTimerPeriod=5\n", {0}, 5, 2.0f, false, {}, 0},
      {"period 0", "[DllControl]\nScriptTimerPeriod=0\n", {0}, 50, 2.0f, false, {}, 0},
      {"period negative", "[DllControl]\nScriptTimerPeriod=-7\n", {0}, 50, 2.0f, false, {}, 0},
      {"look-ahead", "[DllControl]\nLookaheadtime=0.5\n", {0}, 200, 0.5f, false, {}, 0},
      {"monitor 3", "[Debug]\nMonitor=3\n", {0}, 200, 2.0f, true, {}, 0},
      {"monitor 1", "[Debug]\nMonitor=1\n", {0}, 200, 2.0f, true, {"create 1"}, 0},
      {"monitor 2", "[Debug]\nMonitor=2\nMonitorPeriode=20\n", {0}, 200, 2.0f, true, {"create 2"}, 0},
      {"any case", "[debug]\nVERBOSE=1\n[dllcontrol]\nscripttimerperiod=9\n", {1}, 9, 2.0f, false, {}, 0},
      {"bad Monitor keeps Verbose, defaults after",
       "[Debug]\nVerbose=1\nMonitor=x\nMonitorPeriode=100\n[DllControl]\nLookaheadtime=0.5\nScriptTimerPeriod=7\n",
       {1}, 200, 2.0f, false, {}, 1},
      {"bad ScriptTimerPeriod keeps the rest",
       "[Debug]\nMonitor=3\n[DllControl]\nLookaheadtime=0.5\nScriptTimerPeriod=1O0\n", {0}, 200, 0.5f, true, {}, 1},
      {"binary junk", "\x01\x02[\xff]\n==\n\x7f=\x80\n", {0}, 200, 2.0f, false, {}, 0},
  };
  for (const SettingsRow& r : rows) {
    SCOPED_TRACE(r.name);
    g_seen = Seen{};
    ui_.clear();
    fs::remove(dir_.file("CRVN2Debug.ini"));
    if (r.ini) write_settings(r.ini);
    WindowRecordingUi rec;
    crvn::platform::set_ui(&rec);

    ASSERT_EQ(crvn::startup(), 1);
    EXPECT_EQ(g_seen.verbose, r.verbose);
    EXPECT_EQ(g_seen.script_periods, std::vector<int32_t>{r.script_period});
    EXPECT_EQ(g_seen.lookahead, std::vector<float>{r.lookahead});
    EXPECT_EQ(g_seen.motion_resets, 1);
    EXPECT_EQ(crvn::monitor_thread_started(), r.monitor_thread);
    EXPECT_EQ(rec.window_calls(), r.windows);
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), r.boxes);
    for (const auto& b : boxes) {
      EXPECT_EQ(b.text, "Erreur format dans fichier CRVNDebug.ini");
      EXPECT_EQ(b.caption, "Erreur");
      EXPECT_EQ(b.flags, crvn::platform::kMbOk | crvn::platform::kMbIconError);
    }
    if (!r.ini) {
      EXPECT_FALSE(fs::exists(trace_file()));
    }
    if (r.verbose == std::vector<int32_t>{2}) {
      ASSERT_TRUE(fs::exists(trace_file()));
      EXPECT_EQ(fs::file_size(trace_file()), 0u);
    }
    EXPECT_EQ(crvn::shutdown(), 1);
    EXPECT_FALSE(crvn::monitor_thread_started());
    EXPECT_FALSE(crvn::last_shutdown_left_threads());
    crvn::platform::set_ui(&ui_);
    _CRVN_SetVerboseMode(0);
    crvn::trace::close_file();
    fs::remove(trace_file());
  }
}

TEST_F(StartupTest, TraceFileExistsBeforeTheMonitorWindow) {
  write_settings("[Debug]\nVerbose=2\nMonitor=2\n");
  {
    std::ofstream(trace_file()) << "old contents";
  }
  bool file_was_empty = false;
  ui_.on_create([&](int32_t) {
    file_was_empty = fs::exists(trace_file()) && fs::file_size(trace_file()) == 0;
  });
  ASSERT_EQ(crvn::startup(), 1);
  EXPECT_TRUE(file_was_empty);
  EXPECT_EQ(crvn::MonitorKind.load(), 2);
}

TEST_F(StartupTest, RepeatedStartupOnlyReopensTheMutexAndRestartWorks) {
  write_settings("[Debug]\nVerbose=1\n");
  ASSERT_EQ(crvn::startup(), 1);
  ASSERT_EQ(crvn::startup(), 1);  // a second attach: nothing is read again
  EXPECT_EQ(g_seen.verbose, std::vector<int32_t>{1});
  EXPECT_TRUE(crvn::started());

  EXPECT_EQ(crvn::shutdown(), 1);
  EXPECT_FALSE(crvn::started());
  write_settings("[Debug]\nVerbose=0\nMonitor=3\n");
  ASSERT_EQ(crvn::startup(), 1);  // after an unload the whole start-up runs again
  EXPECT_EQ(g_seen.verbose, (std::vector<int32_t>{1, 0}));
  EXPECT_TRUE(crvn::monitor_thread_started());
  EXPECT_EQ(crvn::shutdown(), 1);
  ASSERT_EQ(crvn::startup(), 1);
  EXPECT_TRUE(crvn::monitor_thread_started());
}

// FIFOs nobody writes or reads at the names the start-up opens: the load
// never waits on one. A FIFO at the settings' name reads as no settings; one
// at the trace file's name is a trace file that cannot be created, so the
// trace reaches only the memo; both stay FIFOs.
TEST_F(StartupTest, FifosAtTheSettingsAndTraceNamesNeverHoldTheLoad) {
  auto is_fifo = [](const std::string& p) { return fs::status(p).type() == fs::file_type::fifo; };
  struct Row {
    const char* what;
    bool settings_fifo;
    std::vector<int32_t> verbose;
  } rows[] = {{"trace file", false, {2}}, {"settings", true, {}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    g_seen = Seen{};
    fs::remove(dir_.file("CRVN2Debug.ini"));
    fs::remove(trace_file());
    if (r.settings_fifo) {
      ASSERT_EQ(::mkfifo(dir_.file("CRVN2Debug.ini").c_str(), 0600), 0);
    } else {
      write_settings("[Debug]\nVerbose=2\n");
    }
    ASSERT_EQ(::mkfifo(trace_file().c_str(), 0600), 0);
    ASSERT_EQ(crvn::startup(), 1);
    EXPECT_EQ(g_seen.verbose, r.verbose);
    EXPECT_EQ(crvn::trace::on(), !r.verbose.empty());
    crvn::trace::line("Connect");  // nothing to write it to, nothing waits
    EXPECT_TRUE(is_fifo(trace_file()));
    EXPECT_EQ(r.settings_fifo, is_fifo(dir_.file("CRVN2Debug.ini")));
    EXPECT_EQ(crvn::shutdown(), 1);
    _CRVN_SetVerboseMode(0);
  }
}

TEST_F(StartupTest, UnloadDisconnectsAndDestroysTheWindowsInOrder) {
  write_settings("[Debug]\nVerbose=2\nMonitor=1\n");
  ASSERT_EQ(crvn::startup(), 1);
  crvn::Connected.store(1);
  EXPECT_EQ(crvn::shutdown(), 1);
  EXPECT_EQ(crvn::Connected.load(), 0);
  EXPECT_EQ(ui_.window_calls(), (std::vector<std::string>{"create 1", "destroy 0", "destroy 1", "destroy 2",
                                                          "destroy 3", "destroy 4", "destroy 5", "destroy 6"}));
  // The trace file is closed: a line written now does not reach it.
  crvn::trace::line("after unload");
  EXPECT_EQ(fs::file_size(trace_file()), 0u);

  EXPECT_EQ(crvn::shutdown(), 1);  // no second unload
  EXPECT_EQ(ui_.window_calls().size(), 8u);
}

TEST_F(StartupTest, RealScriptTimerIsStartedAndStoppedWithinTheBudget) {
  crvn::LifecycleHooks& h = crvn::lifecycle_hooks();
  const crvn::LifecycleHooks real = crvn::default_lifecycle_hooks();
  h.start_scripts = real.start_scripts;
  h.stop_script_timers = real.stop_script_timers;
  write_settings("[Debug]\nMonitor=3\n[DllControl]\nScriptTimerPeriod=1\n");
  std::ofstream(dir_.file("CRVN2DLLScriptTimer.lua")) << "function CRVNScriptTimer() end\n";

  ASSERT_EQ(crvn::startup(), 1);
  EXPECT_EQ(crvn::shutdown(), 1);
  EXPECT_FALSE(crvn::last_shutdown_left_threads());
  EXPECT_EQ(ui_.window_calls().size(), 7u);  // every window destroyed
  EXPECT_TRUE(ui_.boxes().empty());
}

// A script timer whose stop flag is never cleared: it never ends its loop.
std::atomic<int32_t> g_stuck_timer_flag{0};
int g_stop_calls = 0;
bool stuck_script_timers(crvn::ShutdownBudget& budget) {
  ++g_stop_calls;
  g_stuck_timer_flag.store(1);
  bool ended1 = budget.wait_cleared(g_stuck_timer_flag);
  bool ended2 = budget.wait_cleared(g_stuck_timer_flag);  // timer 2: the budget is already spent
  return ended1 && ended2;
}

TEST_F(StartupTest, ThreadThatNeverEndsDelaysTheUnloadByTheBudgetOnly) {
  write_settings("[Debug]\nMonitor=1\n");
  g_stop_calls = 0;
  crvn::lifecycle_hooks().stop_script_timers = stuck_script_timers;
  ASSERT_EQ(crvn::startup(), 1);

  auto t0 = Clock::now();
  EXPECT_EQ(crvn::shutdown(), 1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_LT(ms, 5000);  // bounded by the budget, not by the thread
  EXPECT_GE(ms, 200);  // 50 polls of 5 ms were spent
  EXPECT_EQ(g_stop_calls, 1);
  EXPECT_TRUE(crvn::last_shutdown_left_threads());
  // The windows stay: the thread left running may still write into them.
  EXPECT_EQ(ui_.window_calls(), std::vector<std::string>{"create 1"});
  EXPECT_FALSE(crvn::started());
  // The poller that was left ends by itself on its own, still living state.
  EXPECT_TRUE(wait_for_pollers(0));
  g_stuck_timer_flag.store(0);
  // The UI thread the unload left ends here, so that it does not run on
  // into the other tests and the process's exit.
  EXPECT_TRUE(crvn::lifecycle_hooks().stop_windows());
}

// A monitor pass that blocks until released: a poller that outlives the budget.
std::atomic<int> g_pass_calls{0};
std::atomic<bool> g_release{false};
void blocking_pass(int32_t) {
  ++g_pass_calls;
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(MonitorThread, PollerStuckInAPassIsLeftRunningOnItsOwnState) {
  crvn::Connected.store(1);
  g_pass_calls = 0;
  g_release = false;
  ASSERT_TRUE(crvn::start_monitor_thread(10, blocking_pass));
  EXPECT_FALSE(crvn::start_monitor_thread(10, blocking_pass));  // one poller at a time
  while (g_pass_calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  crvn::ShutdownBudget budget;
  auto t0 = Clock::now();
  EXPECT_FALSE(crvn::stop_monitor_thread(budget));
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(budget.polls_left(), 0);
  EXPECT_FALSE(crvn::monitor_thread_started());

  // A new poller may start while the old one still runs; the old one, once
  // released, sees its own stop flag (still set) and ends without another pass.
  ASSERT_TRUE(crvn::start_monitor_thread(10, nullptr));
  EXPECT_EQ(crvn::monitor_threads_alive(), 2);
  g_release = true;
  EXPECT_TRUE(wait_for_pollers(1));
  EXPECT_EQ(g_pass_calls.load(), 1);

  crvn::ShutdownBudget budget2;
  EXPECT_TRUE(crvn::stop_monitor_thread(budget2));
  EXPECT_EQ(crvn::monitor_threads_alive(), 0);
  crvn::Connected.store(0);
}

TEST(MonitorThread, ConnectedPollerRunsPassesAndStopsWithinTheBudget) {
  static std::atomic<int> passes{0};
  static std::atomic<int32_t> kinds{0};
  crvn::MonitorKind.store(2);
  crvn::Connected.store(1);
  ASSERT_TRUE(crvn::start_monitor_thread(100000, [](int32_t kind) {  // a period far beyond the budget
    kinds.store(kind);
    ++passes;
  }));
  while (passes.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  crvn::ShutdownBudget budget;
  EXPECT_TRUE(crvn::stop_monitor_thread(budget));  // the sleep watches the stop flag
  EXPECT_GT(budget.polls_left(), 0);
  EXPECT_EQ(passes.load(), 1);
  EXPECT_EQ(kinds.load(), 2);
  crvn::Connected.store(0);
  crvn::MonitorKind.store(0);
}

TEST(ShutdownBudget, PollsEveryFiveMillisecondsWithinOneSharedBudget) {
  crvn::testing::FakeClock fake;
  crvn::platform::set_clock(&fake);
  std::atomic<int32_t> flag{1};
  int sleeps = 0;
  fake.set_on_sleep([&](int64_t) {
    if (++sleeps == 3) flag.store(0);  // the thread acknowledges after 3 polls
  });
  crvn::ShutdownBudget budget;
  EXPECT_TRUE(budget.wait_cleared(flag));
  EXPECT_EQ(budget.polls_left(), 47);

  std::atomic<int32_t> never{1};
  std::atomic<int32_t> cleared{0};
  EXPECT_FALSE(budget.wait_cleared(never));
  EXPECT_EQ(budget.polls_left(), 0);
  EXPECT_FALSE(budget.wait_cleared(never));  // spent: ends at once
  EXPECT_TRUE(budget.wait_cleared(cleared));  // an ended thread still reads as ended
  EXPECT_EQ(fake.slices(), std::vector<int64_t>(50, 5));
  fake.set_on_sleep(nullptr);
  crvn::platform::set_clock(nullptr);
}

struct ReadRow {
  const char* ini;
  int32_t monitor_period;
  float lookahead;
  size_t boxes;
};

TEST(DebugSettings, BoundsAndRangeOfEachValue) {
  const ReadRow rows[] = {
      {"[Debug]\nMonitorPeriode=100\n", 100, 2.0f, 0},
      {"[Debug]\nMonitorPeriode=0\n", 250, 2.0f, 0},
      {"[Debug]\nMonitorPeriode=-5\n", 250, 2.0f, 0},
      {"[DllControl]\nLookaheadtime=2,5\n", 250, 2.5f, 0},
      {"[DllControl]\nLookaheadtime=1e40\n", 250, 2.0f, 1},  // no 32-bit float holds it
  };
  crvn::testing::TempDir dir;
  for (const ReadRow& r : rows) {
    SCOPED_TRACE(r.ini);
    std::ofstream(dir.file("d.ini"), std::ios::binary) << r.ini;
    crvn::platform::RecordingUi rec;
    crvn::platform::set_ui(&rec);
    crvn::DebugSettings s;
    EXPECT_TRUE(crvn::read_debug_settings(dir.file("d.ini"), &s));
    EXPECT_EQ(s.monitor_period_ms, r.monitor_period);
    EXPECT_EQ(s.lookahead_time, r.lookahead);
    EXPECT_EQ(rec.boxes().size(), r.boxes);
    crvn::platform::set_ui(nullptr);
  }
  crvn::DebugSettings s;
  EXPECT_FALSE(crvn::read_debug_settings(dir.file("missing.ini"), &s));
  EXPECT_FALSE(crvn::read_debug_settings(dir.path(), &s));  // a folder is no settings file
}

}  // namespace
