// The two script-timer threads and their stop. Each runs from the load step
// to the shut-down, idles at 100 ms while no board is connected, and ends
// when its stop flag is set, clearing the flag as its acknowledgement.
#include "script/script_timers.h"

#include <atomic>
#include <string>
#include <thread>

#include "core/board_link.h"
#include "core/script_activity.h"
#include "platform/clock.h"
#include "script/script_call.h"
#include "script/script_host.h"
#include "script/script_state.h"

namespace crvn::script {
namespace {

constexpr int64_t kIdleMs = 100;
constexpr int64_t kLockRetryMs = 2;
constexpr uint32_t kLockTryMs = 2;
constexpr int64_t kStopPollMs = 5;

struct TimerThread {
  std::atomic<bool> running{false};  // the thread handle is "not null"
  std::atomic<int32_t> stop{0};      // set by the stop, cleared by the thread
};

TimerThread g_timer1;
TimerThread g_timer2;

// Steps 1 and 2 of both loops: true when the thread must end now (the
// stop flag is then cleared); sets *idle when no board is connected.
bool stop_requested(TimerThread& t, bool* idle) {
  *idle = !connected();
  if (t.stop.load() == 0) return false;
  // Not running any more by the time the stop sees its acknowledgement.
  t.running.store(false);
  t.stop.store(0);
  return true;
}

void timer1_loop(int32_t period_ms) {
  for (;;) {
    bool idle = false;
    if (stop_requested(g_timer1, &idle)) break;
    if (idle) {
      platform::sleep_ms(kIdleMs);
      continue;
    }
    platform::NamedMutex* mu = LuaMutex();
    if (!mu || !mu->wait(kLockTryMs)) {
      platform::sleep_ms(kLockRetryMs);
      continue;
    }
    InTimerCall.store(true);
    if (connected()) {
      std::string error;
      if (CallScriptGlobal(MainScriptState(), "CRVNScriptTimer", {}, 0, nullptr, &error) == CallStatus::kFailed)
        ShowScriptBox(error, "CRVNScriptTimer Error");
    }
    mu->release();
    InTimerCall.store(false);
    platform::sleep_ms(period_ms);
  }
  g_timer1.running.store(false);
}

void timer2_loop(int32_t period_ms) {
  for (;;) {
    bool idle = false;
    if (stop_requested(g_timer2, &idle)) break;
    if (idle) {
      platform::sleep_ms(kIdleMs);
      continue;
    }
    std::string error;
    if (CallScriptGlobal(TimerScriptState(), "CRVNScriptTimer", {}, 0, nullptr, &error) == CallStatus::kFailed) {
      // The timer script is not called again until the library is loaded again.
      ShowScriptBox(error, "CRVNDLLScriptTimer Error");
      break;
    }
    platform::sleep_ms(period_ms);
  }
  g_timer2.running.store(false);
}

void start(TimerThread& t, void (*loop)(int32_t), int32_t period_ms) {
  if (t.running.exchange(true)) return;
  t.stop.store(0);
  try {
    std::thread(loop, period_ms < 0 ? 0 : period_ms).detach();
  } catch (...) {
    t.running.store(false);  // no thread: the timer does not run
  }
}

// Asks t to stop and polls its acknowledgement, spending the shared budget.
void stop_with_budget(TimerThread& t, int& polls_left) {
  if (!t.running.load()) return;
  t.stop.store(1);
  while (t.stop.load() != 0 && t.running.load() && polls_left > 0) {
    platform::sleep_ms(kStopPollMs);
    --polls_left;
  }
}

void stop_without_limit(TimerThread& t) {
  if (!t.running.load()) return;
  t.stop.store(1);
  while (t.running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.stop.store(0);
}

}  // namespace

void StartScriptTimer1(int32_t period_ms) { start(g_timer1, timer1_loop, period_ms); }
void StartScriptTimer2(int32_t period_ms) { start(g_timer2, timer2_loop, period_ms); }
bool ScriptTimer1Running() { return g_timer1.running.load(); }
bool ScriptTimer2Running() { return g_timer2.running.load(); }

void StopScriptTimers(int& polls_left) {
  stop_with_budget(g_timer1, polls_left);
  stop_with_budget(g_timer2, polls_left);
}

void StopScriptTimersForTests() {
  stop_without_limit(g_timer1);
  stop_without_limit(g_timer2);
}

}  // namespace crvn::script
