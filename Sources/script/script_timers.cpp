// The two script-timer threads and their stop. Each runs from the load step
// to the shut-down, idles at 100 ms while no board is connected, and ends
// when its stop flag is set, clearing the flag as its acknowledgement. Its
// pauses are cut into short slices that watch the flag, and a call still
// running when the stop comes is broken off (its flag counts as the
// script stop for its thread), so a stop is seen within milliseconds
// whatever the period. The unload asks both at
// once and joins each thread that acknowledged: none runs library code
// once the unload has returned.
#include "script/script_timers.h"

#include <atomic>
#include <string>
#include <thread>

#include "core/commands/board_link.h"
#include "core/runtime/script_activity.h"
#include "core/runtime/script_stop.h"
#include "platform/clock.h"
#include "script/script_call.h"
#include "script/script_host.h"
#include "script/script_process.h"
#include "script/script_state.h"

namespace crvn::script {
namespace {

constexpr int64_t kIdleMs = 100;
constexpr int64_t kLockRetryMs = 2;
constexpr uint32_t kLockTryMs = 2;
constexpr int64_t kStopPollMs = 5;
constexpr int64_t kStopCheckMs = 5;

struct TimerThread {
  std::atomic<bool> running{false};  // the thread handle is "not null"
  std::atomic<int32_t> stop{0};      // set by the stop, cleared by the thread
  // Joined by the stop once acknowledged; never destroyed, so a process
  // that ends without an unload does not destroy a joinable thread.
  std::thread* thread = nullptr;
};

TimerThread g_timer1;
TimerThread g_timer2;

// Sleeps ms in slices; returns early once the stop is asked for.
void pause_watching(const TimerThread& t, int64_t ms) {
  while (ms > 0 && t.stop.load() == 0) {
    const int64_t slice = ms < kStopCheckMs ? ms : kStopCheckMs;
    platform::sleep_ms(slice);
    ms -= slice;
  }
}

// Calls CRVNScriptTimer of L. A global that is no longer a function fails
// like any failed call. Once the thread's stop is asked for, the call is
// broken off at its next Lua instructions, its next allocation or in the
// child process it waits for (script_breakoff.h, script_process.h), so a
// script that never returns ends within the unload's budget.
CallStatus call_timer(lua_State* L, std::string* error) {
  return CallScriptGlobal(L, "CRVNScriptTimer", {}, 0, nullptr, error, IfNotAFunction::kCall);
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
  script_stop::OwnStopScope own_stop(g_timer1.stop);
  BlockBrokenPipeSignal();
  for (;;) {
    bool idle = false;
    if (stop_requested(g_timer1, &idle)) break;
    if (idle) {
      pause_watching(g_timer1, kIdleMs);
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
      if (call_timer(MainScriptState(), &error) == CallStatus::kFailed)
        ShowScriptBox(error, "CRVNScriptTimer Error");
    }
    // Cleared while the lock is still held: the next holder's flags are its own.
    InTimerCall.store(false);
    mu->release();
    pause_watching(g_timer1, period_ms);
  }
  g_timer1.running.store(false);
}

void timer2_loop(int32_t period_ms) {
  script_stop::OwnStopScope own_stop(g_timer2.stop);
  BlockBrokenPipeSignal();
  for (;;) {
    bool idle = false;
    if (stop_requested(g_timer2, &idle)) break;
    if (idle) {
      pause_watching(g_timer2, kIdleMs);
      continue;
    }
    std::string error;
    if (call_timer(TimerScriptState(), &error) == CallStatus::kFailed) {
      // The timer script is not called again until the library is loaded again.
      ShowScriptBox(error, "CRVNDLLScriptTimer Error");
      break;
    }
    pause_watching(g_timer2, period_ms);
  }
  g_timer2.running.store(false);
}

// The thread of an earlier run that ended by itself (timer 2 after a failed
// call) is joined before a new one takes its place.
void reap(TimerThread& t) {
  if (t.thread == nullptr || t.running.load()) return;
  if (t.thread->joinable() && t.thread->get_id() != std::this_thread::get_id()) t.thread->join();
  delete t.thread;
  t.thread = nullptr;
}

void start(TimerThread& t, void (*loop)(int32_t), int32_t period_ms) {
  reap(t);
  if (t.thread != nullptr || t.running.exchange(true)) return;
  t.stop.store(0);
  try {
    t.thread = new std::thread(loop, period_ms < 0 ? 0 : period_ms);
  } catch (...) {
    t.running.store(false);  // no thread: the timer does not run
  }
}

bool acknowledged(const TimerThread& t) { return t.stop.load() == 0 || !t.running.load(); }

// After the stop: a thread that acknowledged is joined (it only has its
// return left); one still running is left to itself.
void finish(TimerThread& t) {
  if (t.thread == nullptr) return;
  if (t.running.load()) {
    t.thread->detach();
  } else if (t.thread->joinable() && t.thread->get_id() != std::this_thread::get_id()) {
    t.thread->join();
  } else if (t.thread->joinable()) {
    t.thread->detach();  // stopped from its own thread (the script exits)
  }
  delete t.thread;
  t.thread = nullptr;
}

// Asks both threads at once, then polls their acknowledgements within the
// shared budget (without limit when polls_left is null).
void stop_both(int* polls_left) {
  TimerThread* both[] = {&g_timer1, &g_timer2};
  for (TimerThread* t : both) {
    if (t->running.load()) t->stop.store(1);
  }
  script_stop::ring();  // a timer waiting for a child process looks at its flag
  auto all_acknowledged = [&] {
    for (TimerThread* t : both) {
      // Its own thread (exit called from a script) never acknowledges.
      if (t->thread != nullptr && t->thread->get_id() == std::this_thread::get_id()) continue;
      if (!acknowledged(*t)) return false;
    }
    return true;
  };
  while (!all_acknowledged() && (polls_left == nullptr || *polls_left > 0)) {
    platform::sleep_ms(kStopPollMs);
    if (polls_left != nullptr) --*polls_left;
  }
  for (TimerThread* t : both) finish(*t);
}

}  // namespace

void StartScriptTimer1(int32_t period_ms) { start(g_timer1, timer1_loop, period_ms); }
void StartScriptTimer2(int32_t period_ms) { start(g_timer2, timer2_loop, period_ms); }
bool ScriptTimer1Running() { return g_timer1.running.load(); }
bool ScriptTimer2Running() { return g_timer2.running.load(); }

void StopScriptTimers(int& polls_left) { stop_both(&polls_left); }

void StopScriptTimersForTests() { stop_both(nullptr); }

}  // namespace crvn::script
