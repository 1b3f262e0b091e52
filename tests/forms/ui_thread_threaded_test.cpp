// The UI thread as the library runs it: a thread of its own that serves
// posts, invokes and timers, with invoke waiting for its work and running it
// inline on the UI thread; the manual mode with another thread invoking;
// the stop at unload after everything queued; a host's loop whose thread
// does not come back abandoned at unload.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "forms/runtime/ui_thread.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

// A UI thread of its own for each test (not the library's).
struct OwnUiThread {
  UiThread ui;
  ~OwnUiThread() { ui.stop(nullptr, 200, 5); }
};

TEST(UiThreadThreaded, InvokeRunsOnTheUiThreadAndInlineThere) {
  OwnUiThread t;
  std::thread::id ran_on, nested_on;
  bool nested_inline = false;
  ASSERT_TRUE(t.ui.invoke([&] {
    ran_on = std::this_thread::get_id();
    t.ui.invoke([&] {
      nested_on = std::this_thread::get_id();
      nested_inline = true;
    });
  }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(nested_on, ran_on);
  EXPECT_TRUE(nested_inline);
  EXPECT_FALSE(t.ui.on_ui_thread());
}

TEST(UiThreadThreaded, PostsFromManyThreadsKeepEachThreadsOrder) {
  OwnUiThread t;
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched on the UI thread only
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < kEach; ++k) t.ui.post([&seen, i, k] { seen[i].push_back(k); });
      t.ui.invoke([] {});  // this thread's posts are done once this returns
    });
  }
  for (auto& th : threads) th.join();
  t.ui.invoke([&] {
    for (int i = 0; i < kThreads; ++i) {
      ASSERT_EQ(seen[i].size(), size_t(kEach));
      for (int k = 0; k < kEach; ++k) EXPECT_EQ(seen[i][k], k);
    }
  });
}

TEST(UiThreadThreaded, TimersFireOnTheUiThread) {
  OwnUiThread t;
  std::mutex mu;
  std::condition_variable cv;
  int fired = 0;
  std::thread::id on;
  const int64_t id = t.ui.start_timer(1, [&] {
    std::lock_guard<std::mutex> lock(mu);
    ++fired;
    on = std::this_thread::get_id();
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return fired >= 3; }));
  EXPECT_NE(on, std::this_thread::get_id());
  lock.unlock();
  t.ui.cancel_timer(id);
  // A tick already under way when the timer was cancelled still runs; the
  // UI thread runs one thing at a time, so once an empty invoke has run,
  // no tick touches this test's condition variable any more.
  ASSERT_TRUE(t.ui.invoke([] {}));
}

TEST(UiThreadThreaded, StopRunsTheFinalStepAfterEverythingQueued) {
  OwnUiThread t;
  std::vector<int> order;
  std::thread::id final_on;
  t.ui.post([&] { order.push_back(1); });
  t.ui.post([&] { order.push_back(2); });
  EXPECT_TRUE(t.ui.stop(
      [&] {
        order.push_back(3);
        final_on = std::this_thread::get_id();
      },
      200, 5));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(final_on, std::this_thread::get_id());
  EXPECT_FALSE(t.ui.running());
  // A later post starts a new thread (the library loaded again).
  EXPECT_TRUE(t.ui.invoke([&] { order.push_back(4); }));
  EXPECT_EQ(order.back(), 4);
}

// A host's GUI thread that serves nothing (busy, or waiting for the thread
// that unloads): the unload's stop runs out, or the unload leaves the
// windows; either way the loop is abandoned, once, and nothing more is
// handed to it.
TEST(UiThreadThreaded, AHostLoopWhoseThreadDoesNotComeBackIsAbandoned) {
  struct RecordingLoop : UiLoop {
    std::atomic<int> wakes{0}, quits{0}, abandons{0};
    void wake() override { ++wakes; }
    void run() override {}
    void quit() override { ++quits; }
    void abandon() override { ++abandons; }
  };
  struct Case {
    const char* what;
    bool by_stop;  // else the unload leaves the windows (abandon)
  };
  for (const Case c : {Case{"the stop runs out", true}, Case{"the unload leaves the windows", false}}) {
    SCOPED_TRACE(c.what);
    UiThread ui;
    RecordingLoop loop;
    // The host's GUI thread: it took the loop and then never serves it.
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    std::thread gui([&] {
      ui.attach_host_loop(&loop, std::this_thread::get_id());
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return release; });
    });
    while (ui.loop() == nullptr) std::this_thread::yield();
    bool final_ran = false;
    if (c.by_stop) {
      EXPECT_FALSE(ui.stop([&] { final_ran = true; }, 2, 5));
    } else {
      ui.abandon();
    }
    EXPECT_EQ(loop.abandons.load(), 1);
    EXPECT_EQ(loop.quits.load(), 0);
    EXPECT_EQ(ui.loop(), nullptr);
    EXPECT_FALSE(ui.running());
    const int wakes = loop.wakes.load();
    ui.post([] {});
    EXPECT_EQ(loop.wakes.load(), wakes);
    EXPECT_FALSE(ui.invoke([] {}));
    ui.abandon();  // again: nothing more
    EXPECT_EQ(loop.abandons.load(), 1);
    {
      std::lock_guard<std::mutex> lock(mu);
      release = true;
    }
    cv.notify_all();
    gui.join();
    EXPECT_FALSE(final_ran);
  }
}

TEST(UiThreadThreaded, InManualModeAnotherThreadsInvokeWaitsForTheTest) {
  testing::ManualUi manual;
  std::atomic<bool> returned{false};
  std::thread::id ran_on;
  std::thread other([&] {
    ui_thread().invoke([&] { ran_on = std::this_thread::get_id(); });
    returned = true;
  });
  ASSERT_TRUE(ui_thread().wait_for_work(10000));
  EXPECT_FALSE(returned.load());
  manual.run_pending();
  other.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace crvn::forms
