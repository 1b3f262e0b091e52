// MonitorThread: while no board is connected it looks at its stop flag
// every 100 ms; while one is connected it runs one refresh pass per period.
// Its sleeps are cut into short slices that watch the stop flag, so a stop
// is seen within a few milliseconds rather than after a whole period, which
// may be longer than the unload's budget.
#include "core/runtime/monitor_thread.h"

#include <memory>
#include <system_error>
#include <thread>

#include "core/commands/board_link.h"
#include "core/runtime/shutdown_budget.h"
#include "platform/clock.h"
#include "platform/load_object.h"

namespace crvn {

std::atomic<int32_t> MonitorKind{0};

namespace {

constexpr int64_t kStopCheckMs = 5;
std::atomic<int> g_alive{0};

// Everything the thread touches. Shared between the thread and the
// start-up/unload side, so a thread that outlives the unload's budget keeps
// it alive for as long as it runs.
struct MonitorThreadState {
  std::atomic<int32_t> MonitorStop{0};
  int32_t period_ms = 0;
  MonitorPass pass = nullptr;
  std::thread thread;
};

// The running thread's state; touched only by start-up and unload (one
// thread). A load object, so a process that ends without an unload does not
// destroy a joinable std::thread.
platform::LoadObject<std::shared_ptr<MonitorThreadState>> g_current;

std::shared_ptr<MonitorThreadState>& current() { return g_current.get(); }

// Sleeps ms in slices; returns early when the stop flag is set.
void sleep_watching(const MonitorThreadState& s, int64_t ms) {
  while (ms > 0 && s.MonitorStop.load(std::memory_order_acquire) == 0) {
    int64_t slice = ms < kStopCheckMs ? ms : kStopCheckMs;
    platform::sleep_ms(slice);
    ms -= slice;
  }
}

// Ends the thread when asked: clears the flag, which tells the unload that
// the loop is left.
bool stop_requested(MonitorThreadState& s) {
  if (s.MonitorStop.load(std::memory_order_acquire) == 0) return false;
  s.MonitorStop.store(0, std::memory_order_release);
  return true;
}

void poll_until_stopped(MonitorThreadState& s) {
  const int32_t period = s.period_ms;
  for (;;) {
    if (!connected()) {
      if (stop_requested(s)) return;
      sleep_watching(s, kMonitorIdleMs);
      continue;
    }
    if (stop_requested(s)) return;
    if (s.pass) s.pass(MonitorKind.load(std::memory_order_relaxed));
    sleep_watching(s, period);
  }
}

void monitor_thread(std::shared_ptr<MonitorThreadState> s) {
  poll_until_stopped(*s);
  g_alive.fetch_sub(1, std::memory_order_release);
}

}  // namespace

bool start_monitor_thread(int32_t period_ms, MonitorPass pass) {
  auto& cur = current();
  if (cur) return false;
  auto s = std::make_shared<MonitorThreadState>();
  s->period_ms = period_ms;
  s->pass = pass;
  g_alive.fetch_add(1, std::memory_order_relaxed);
  try {
    s->thread = std::thread(monitor_thread, s);
  } catch (const std::system_error&) {
    g_alive.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  cur = std::move(s);
  return true;
}

bool monitor_thread_started() { return current() != nullptr; }

int monitor_threads_alive() { return g_alive.load(std::memory_order_acquire); }

bool stop_monitor_thread(ShutdownBudget& budget) {
  auto& cur = current();
  if (!cur) return true;
  std::shared_ptr<MonitorThreadState> s = std::move(cur);
  cur.reset();
  s->MonitorStop.store(1, std::memory_order_release);
  if (budget.wait_cleared(s->MonitorStop)) {
    s->thread.join();
    return true;
  }
  s->thread.detach();
  return false;
}

}  // namespace crvn
