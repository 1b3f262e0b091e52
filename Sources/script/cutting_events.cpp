// The cutting-process sequence: _CRVN_ProcessEvent announces a step, which
// a worker thread of its own runs as the main script's step function under
// "LUAMutex", or a break, which runs the script's break function on the
// caller's thread and then enables all axes. Each worker runs the step it
// was announced with, and the workers take their turns in the order of the
// announcements; a worker whose turn comes after a later break runs nothing.
// The sequence state changes only through set_event_state.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/motion/axis_mask.h"
#include "core/runtime/script_activity.h"
#include "core/runtime/script_stop.h"
#include "core/runtime/trace.h"
#include "crvn2/events.h"
#include "platform/clock.h"
#include "script/cutting_events_state.h"
#include "script/script_call.h"
#include "script/script_host.h"
#include "script/script_number.h"
#include "script/script_process.h"
#include "script/script_state.h"

namespace crvn::script {

std::atomic<int32_t> CuttingSpeed{0};
std::atomic<int32_t> TorchDownParams[kTorchDownParamCount];

namespace {

constexpr int kBreakWorkerPolls = 100;
constexpr auto kBreakWorkerPoll = std::chrono::milliseconds(10);
// The unload's stop: how a step's wait for the lock looks at it.
constexpr uint32_t kLockSliceMs = 5;
constexpr int64_t kStopPollMs = 5;

struct Step {
  const char* function;    // the main script's global
  const char* trace_name;
};

constexpr Step kSteps[] = {
    {"EventManualControl", "EVENT_MANUALCONTROL"}, {"EventStartProcess", "EVENT_STARTPROCESS"},
    {"EventRapidToXY", "EVENT_RAPIDTOXY"},         {"EventToolDown", "EVENT_TOOLDOWN"},
    {"EventDrilling", "EVENT_DRILLING"},           {"EventFeeding", "EVENT_FEEDING"},
    {"EventLiftUp", "EVENT_LIFTUP"},               {"EventParkTool", "EVENT_PARKTOOL"},
    {"EventEndProcess", "EVENT_ENDPROCESS"},
};
constexpr int32_t kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

constexpr const char* kStepFailedCaption = "Erreur appel fonction Eventxxx";
constexpr const char* kStepResultCaption = "Erreur : Les fonction Eventxxx doivent retourner 0=SUCCESS";

// The current sequence state: the last state announced, or the state that
// a finished step left.
std::atomic<int32_t> g_event_state{kEventStateAtLoad};
std::atomic<int32_t> g_last_traced_state{kEventStateAtLoad};

void set_event_state(int32_t state) { g_event_state.store(state); }

const char* trace_name(int32_t state) {
  if (state >= 0 && state < kStepCount) return kSteps[state].trace_name;
  if (state == kEventBreak) return "EVENT_BREAKPROCESS";
  return "***UNKNOWN***";
}

// One worker: the step it was announced with, its place in the order of
// the announcements, and the break count when it was announced. The break
// waits on done.
struct Worker {
  int32_t state = 0;
  uint64_t ticket = 0;
  uint64_t breaks_at_announce = 0;
  bool ended = false;  // its thread has only its return left (g_workers_mu)
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;

  bool wait_done(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, timeout, [this] { return done; });
  }
};

std::mutex g_workers_mu;
std::condition_variable g_workers_cv;
std::shared_ptr<Worker> g_latest_worker;  // EventWorker
int g_live_workers = 0;
uint64_t g_next_ticket = 0;  // given to the next announcement
uint64_t g_turn = 0;         // the ticket whose worker may run now
uint64_t g_breaks = 0;       // breaks announced so far
// Every worker's thread until it is joined: one that has ended is joined
// at the next announcement or at the unload, so none runs library code
// once the unload has returned.
// A thread still joinable when the library's statics go (one that outlived
// the unload) is let go, never destroyed joinable.
struct WorkerThreads {
  std::vector<std::pair<std::shared_ptr<Worker>, std::thread>> list;
  ~WorkerThreads() {
    for (auto& entry : list) {
      if (entry.second.joinable()) entry.second.detach();
    }
  }
} g_threads;
// Set by the unload: waiting workers give up, a running step is broken
// off (the flag counts as the script stop for the workers' threads: at its
// next Lua instructions, its next allocation, in the child process it
// waits for); cleared by the next load.
std::atomic<int32_t> g_stop{0};

// "LUAMutex" within the event wait, given up once the unload stops the
// workers (or, for a break on a host thread, once the unload's stop
// applies to it).
bool wait_lock_unless_stopped(platform::NamedMutex* mu) {
  const uint32_t total = EventLockWaitMs();
  auto stopped = [] { return g_stop.load() != 0 || script_stop::applies_here(); };
  for (uint32_t waited = 0; waited < total && !stopped(); waited += kLockSliceMs) {
    if (mu->wait(std::min(kLockSliceMs, total - waited))) return true;
  }
  return false;
}

// The end state of a step whose function ran; shows the boxes while the
// caller still holds the lock.
int32_t step_end_state(CallStatus status, const ScriptResult& result, const std::string& error) {
  switch (status) {
    case CallStatus::kNotAFunction:
      return 0;
    case CallStatus::kFailed:
      ShowScriptBox(error, kStepFailedCaption);
      return kEventBreak;
    case CallStatus::kOk:
      break;
  }
  if (!result.is_number) {
    ShowScriptBox(result.text, kStepResultCaption);
    return kEventBreak;
  }
  if (ScriptNumberToInt32(result.number) == 0) {
    CRVN_TRACE("Traitement Event termin\xE9" " avec succ\xE8" "s");
    return 0;
  }
  CRVN_TRACE("Processus interompu dans le script");
  return kEventBreak;
}

// EventWorkerThread: runs the step function of the state it was
// announced with. InEvent is cleared before the lock is released, so a
// thread that takes the lock next never has its own flag cleared under it.
void run_step(int32_t state) {
  if (state < 0 || state >= kStepCount) {
    set_event_state(kEventBreak);
    return;
  }
  platform::NamedMutex* mu = LuaMutex();
  // The script never runs without the lock: a failed wait ends the step as
  // interrupted, and there is nothing to release.
  if (!mu || !wait_lock_unless_stopped(mu)) {
    set_event_state(kEventBreak);
    return;
  }
  InEvent.store(true);
  int32_t end_state = kEventBreak;
  lua_State* L = MainScriptState();
  try {
    ScriptResult result;
    std::string error;
    const CallStatus status = CallScriptGlobal(L, kSteps[state].function, {}, 1, &result, &error);
    // A step broken off by the unload ends without boxes.
    end_state = script_stop::applies_here() ? kEventBreak : step_end_state(status, result, error);
  } catch (...) {
    end_state = kEventBreak;
  }
  InEvent.store(false);
  mu->release();
  set_event_state(end_state);
}

void worker_main(std::shared_ptr<Worker> w) {
  script_stop::OwnStopScope own_stop(g_stop);
  BlockBrokenPipeSignal();
  bool broken = false;
  {
    std::unique_lock<std::mutex> lock(g_workers_mu);
    g_workers_cv.wait(lock, [&] { return g_turn == w->ticket || g_stop.load(); });
    // A break announced after this step interrupted the process: the step
    // is not run any more, and the state stays as the break left it. So
    // does the unload.
    broken = g_breaks != w->breaks_at_announce || g_stop.load();
  }
  if (!broken) run_step(w->state);
  {
    std::lock_guard<std::mutex> lock(w->mu);
    w->done = true;
  }
  w->cv.notify_all();
  std::lock_guard<std::mutex> lock(g_workers_mu);
  ++g_turn;
  --g_live_workers;
  w->ended = true;
  g_workers_cv.notify_all();
}

// Joins the threads of the workers that have ended. g_workers_mu held.
void reap_ended_locked() {
  auto& list = g_threads.list;
  for (auto it = list.begin(); it != list.end();) {
    if (!it->first->ended) {
      ++it;
      continue;
    }
    if (it->second.joinable()) it->second.join();
    it = list.erase(it);
  }
}

void start_worker(int32_t state) {
  auto w = std::make_shared<Worker>();
  w->state = state;
  std::lock_guard<std::mutex> lock(g_workers_mu);
  reap_ended_locked();
  w->ticket = g_next_ticket;
  w->breaks_at_announce = g_breaks;
  ++g_live_workers;
  try {
    g_threads.list.emplace_back(w, std::thread(worker_main, w));
  } catch (...) {
    --g_live_workers;
    set_event_state(kEventBreak);  // no worker: the step cannot run
    return;
  }
  ++g_next_ticket;
  g_latest_worker = std::move(w);
}

std::shared_ptr<Worker> latest_worker() {
  std::lock_guard<std::mutex> lock(g_workers_mu);
  return g_latest_worker;
}

void run_break() {
  CRVN_TRACE("PROCESS EVENT EVENT_BREAKPROCESS REQUESTED");
  {
    std::lock_guard<std::mutex> lock(g_workers_mu);
    ++g_breaks;
  }
  // Up to about one second for the latest step to end.
  const std::shared_ptr<Worker> worker = latest_worker();
  int count = 0;
  do {
    ++count;
    if (worker && worker->wait_done(kBreakWorkerPoll)) break;
  } while (count < kBreakWorkerPolls);
  platform::sleep_ms(1);

  platform::NamedMutex* mu = LuaMutex();
  if (mu && wait_lock_unless_stopped(mu)) {
    InEvent.store(true);
    std::string error;
    try {
      ScriptResult unused;
      if (CallScriptGlobal(MainScriptState(), "EventBreakProcess", {}, 1, &unused, &error) == CallStatus::kFailed)
        ShowScriptBox(error, "Erreur appel fonction EventBreakProcess");
    } catch (...) {
    }
    InEvent.store(false);
    mu->release();
  }
  // Also without the lock: a break always frees the axes.
  LockAxis(0);
  CRVN_TRACE("PROCESS EVENT EVENT_BREAKPROCESS COMPLETED %d", count);
}

}  // namespace

bool StopEventWorkers(int& polls_left) {
  g_stop.store(1);
  script_stop::ring();  // a step waiting for a child process looks at its flag
  {
    std::lock_guard<std::mutex> lock(g_workers_mu);
    g_workers_cv.notify_all();
  }
  std::unique_lock<std::mutex> lock(g_workers_mu);
  while (g_live_workers > 0 && polls_left > 0) {
    lock.unlock();
    platform::sleep_ms(kStopPollMs);
    --polls_left;
    lock.lock();
  }
  reap_ended_locked();
  if (g_live_workers == 0) return true;
  // A worker stuck in a C call: left running, with what it uses.
  for (auto& entry : g_threads.list) {
    if (entry.second.joinable()) entry.second.detach();
  }
  g_threads.list.clear();
  return false;
}

void RestartEventWorkers() { g_stop.store(0); }

bool EventWorkersStopped() { return g_stop.load() != 0; }

bool EventWorkersRunning() {
  std::lock_guard<std::mutex> lock(g_workers_mu);
  return g_live_workers > 0;
}

void WaitForEventWorkersForTests() {
  std::unique_lock<std::mutex> lock(g_workers_mu);
  g_workers_cv.wait(lock, [] { return g_live_workers == 0; });
  reap_ended_locked();
}

void ResetCuttingEventsForTests() {
  g_stop.store(0);
  {
    std::lock_guard<std::mutex> lock(g_workers_mu);
    g_latest_worker.reset();
  }
  set_event_state(kEventStateAtLoad);
  g_last_traced_state.store(kEventStateAtLoad);
  CuttingSpeed.store(0);
  for (auto& p : TorchDownParams) p.store(0);
}

int32_t EventProcessing() {
  const int32_t state = g_event_state.load();
  if (trace::on() && state != g_last_traced_state.load()) {
    trace::line("CRVN_EventProcessing new state = 0x%x", static_cast<unsigned>(state));
    g_last_traced_state.store(state);
  }
  return state;
}

}  // namespace crvn::script

using namespace crvn::script;

CRVN2_API int32_t _CRVN_ProcessEvent(int32_t state) {
  try {
    CRVN_TRACE("--------  PROCESS EVENT 0x%x %s", static_cast<unsigned>(state), trace_name(state));
    if (MainScriptLoaded.load() == 0) {
      set_event_state(0);
      return 0;
    }
    if (state == g_event_state.load()) return 0;
    set_event_state(state);
    if (state == kEventBreak) {
      run_break();
    } else {
      start_worker(state);
    }
  } catch (...) {
  }
  return 0;
}

CRVN2_API int32_t _CRVN_EventProcessing(void) {
  try {
    return EventProcessing();
  } catch (...) {
    return g_event_state.load();
  }
}

CRVN2_API int32_t _CRVN_GetCuttingSpeed(void) {
  const int32_t speed = CuttingSpeed.load();
  try {
    CRVN_TRACE("CRVN_GetCuttingSpeed = %dmm/mn", speed);
  } catch (...) {
  }
  return speed;
}

CRVN2_API int32_t _CRVN_SetTorchDownParams(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                           int32_t p5, int32_t p6, int32_t p7, int32_t p8, int32_t p9) {
  try {
    CRVN_TRACE("CRVN_SetTorchDownParams - ToolNumber = %dmm/mn", p0);
  } catch (...) {
  }
  const int32_t values[kTorchDownParamCount] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9};
  for (int i = 0; i < kTorchDownParamCount; ++i) TorchDownParams[i].store(values[i]);
  return 0;
}

CRVN2_API int32_t _CRVN_SetLanguage(void) { return 0; }
