// The two script-timer threads and their stop. Each runs from the load step
// to the shut-down, idles at 100 ms while no board is connected, and ends
// when its stop flag is set, clearing the flag as its acknowledgement. A
// count hook breaks off a call that is still running when the stop comes.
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

// How many Lua instructions run between two checks of the stop flag.
constexpr int kStopCheckInstructions = 1000;

// Set on a timer thread once its stop check raised: the failures that
// follow are the stop's own and show no box.
thread_local bool t_stop_raised = false;

// Count hook of a timer call: once the unload asked the thread to stop,
// every check raises an error, so a script that never returns (a loop
// without end, a loop calling a hook) ends its call within the unload's
// budget and the thread can acknowledge its stop.
void raise_when_stopped(lua_State* L, const TimerThread& t) {
  if (t.stop.load() == 0) return;
  t_stop_raised = true;
  luaL_error(L, "script timer stopped by the unload");
}
void timer1_stop_check(lua_State* L, lua_Debug*) { raise_when_stopped(L, g_timer1); }
void timer2_stop_check(lua_State* L, lua_Debug*) { raise_when_stopped(L, g_timer2); }

// Calls CRVNScriptTimer of L with the stop check installed for the call.
// A global that is no longer a function fails like any failed call.
CallStatus call_timer(lua_State* L, lua_Hook stop_check, std::string* error) {
  lua_sethook(L, stop_check, LUA_MASKCOUNT, kStopCheckInstructions);
  const CallStatus status = CallScriptGlobal(L, "CRVNScriptTimer", {}, 0, nullptr, error, IfNotAFunction::kCall);
  lua_sethook(L, nullptr, 0, 0);
  return status;
}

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
      if (call_timer(MainScriptState(), timer1_stop_check, &error) == CallStatus::kFailed)
        ShowScriptBox(error, "CRVNScriptTimer Error");
    }
    // Cleared while the lock is still held: the next holder's flags are its own.
    InTimerCall.store(false);
    mu->release();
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
    if (call_timer(TimerScriptState(), timer2_stop_check, &error) == CallStatus::kFailed) {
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
bool TimerStopRaisedOnThisThread() { return t_stop_raised; }

void StopScriptTimers(int& polls_left) {
  stop_with_budget(g_timer1, polls_left);
  stop_with_budget(g_timer2, polls_left);
}

void StopScriptTimersForTests() {
  stop_without_limit(g_timer1);
  stop_without_limit(g_timer2);
}

}  // namespace crvn::script
