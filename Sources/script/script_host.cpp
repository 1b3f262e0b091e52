// The two script states and the load step: libraries, registration of the
// script functions, loading both scripts from the host folder, the script
// lock "LUAMutex", the recorded hooks and the rule that lets a board
// function call a hook.
#include "script/script_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/runtime/hooks.h"
#include "core/runtime/script_activity.h"
#include "core/runtime/script_stop.h"
#include "platform/clock.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "script/cutting_events_state.h"
#include "script/script_breakoff.h"
#include "script/script_call.h"
#include "script/script_process.h"
#include "script/script_reads.h"
#include "script/script_functions.h"
#include "script/script_state.h"
#include "script/script_testing.h"
#include "script/script_timers.h"

namespace crvn::script {

std::atomic<int32_t> MainScriptLoaded{0};
std::atomic<int32_t> HasWriteParameterHook{0};
std::atomic<int32_t> HasGetInputHook{0};
std::atomic<int32_t> HasSetOutputAllHook{0};

namespace {

constexpr const char* kMainScriptName = "CRVN2DLLScript.lua";
constexpr const char* kTimerScriptName = "CRVN2DLLScriptTimer.lua";
constexpr uint32_t kHookLockWaitMs = 30000;
// A hook waits for the lock in slices of this length, looking between them
// at the unload's stop and, on the UI thread, whether the lock holder now
// waits for it (BeginHookCall).
constexpr uint32_t kHookLockSliceMs = 10;
// Once the unload stopped the scripts, nothing that still holds the lock
// will give it back soon: the hooks the unload runs (DisConnect) wait
// briefly, not the full 30 s.
constexpr uint32_t kHookLockWaitAtUnloadMs = 50;
constexpr uint32_t kEventLockWaitMs = 1000000;
constexpr int64_t kHookCallPollMs = 5;
std::atomic<uint32_t> g_hook_wait_ms{kHookLockWaitMs};
std::atomic<uint32_t> g_event_wait_ms{kEventLockWaitMs};
constexpr size_t kStatusTextMax = 255;

// Written by the load step before any thread that reads them starts.
std::atomic<lua_State*> g_main_state{nullptr};
std::atomic<lua_State*> g_timer_state{nullptr};
std::atomic<platform::NamedMutex*> g_lua_mutex{nullptr};

// UI requests in progress whose requester holds "LUAMutex".
std::atomic<int> g_ui_requests_of_lock_holder{0};

// Hook calls in progress (BeginHookCall to EndHookCall), on every thread and
// on this one.
std::atomic<int> g_hook_calls{0};
thread_local int t_hook_calls = 0;
// The process exits: its states stay as they are for whatever thread is
// still inside them.
std::atomic<bool> g_left_to_exit{false};

// The scripts define CRVNScriptTimer: their timers restart with a start-up.
std::atomic<bool> g_timer1_defined{false};
std::atomic<bool> g_timer2_defined{false};

std::mutex& status_mu() {
  static std::mutex mu;
  return mu;
}
std::string& status_text() {
  static std::string text;
  return text;
}

// Runs with the library's static destructors, after its unload routine
// (whose disconnection may still call the DisConnect hook): closes both
// states when no script thread can use them any more, so that an unloaded
// library leaves no interpreter behind. A timer or event worker that
// outlived the unload, or a host thread still inside a hook, keeps them
// open; so does the process exit, which ends them with the process.
struct CloseStatesAtUnload {
  ~CloseStatesAtUnload() {
    if (g_left_to_exit.load() || g_hook_calls.load() != 0) return;
    if (ScriptTimer1Running() || ScriptTimer2Running() || EventWorkersRunning()) return;
    hooks::set_hook_host(nullptr);
    MainScriptLoaded.store(0);
    for (std::atomic<lua_State*>* s : {&g_main_state, &g_timer_state}) {
      if (lua_State* L = s->exchange(nullptr)) lua_close(L);
    }
    // The mutexes' registry outlives every static destructor.
    delete g_lua_mutex.exchange(nullptr);
    script_stop::release_bell();
  }
} g_close_states_at_unload;

// Opens the libraries of a fresh state, each by calling its opener with its
// name, the base library under the empty name.
void OpenScriptLibraries(lua_State* L) {
  static const luaL_Reg kLibraries[] = {
      {"", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package}, {LUA_TABLIBNAME, luaopen_table},
      {LUA_IOLIBNAME, luaopen_io}, {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math}, {LUA_DBLIBNAME, luaopen_debug}, {"bit", luaopen_bit},
  };
  for (const luaL_Reg& lib : kLibraries) {
    lua_pushcfunction(L, lib.func);
    lua_pushstring(L, lib.name);
    lua_call(L, 1, 0);
  }
  lua_settop(L, 0);
}

// Sets the global name in the main state, then in the timer state.
void RegisterScriptFunction(const char* name, lua_CFunction fn) {
  for (lua_State* L : {MainScriptState(), TimerScriptState()}) {
    lua_pushcfunction(L, fn);
    lua_setglobal(L, name);
  }
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs one script file; a failure shows its error text captioned "Error".
bool run_script(lua_State* L, const std::string& path) {
  std::string error;
  if (RunScriptFile(L, path, &error)) return true;
  ShowScriptBox(error, "Error");
  return false;
}

}  // namespace

lua_State* MainScriptState() { return g_main_state.load(std::memory_order_acquire); }
lua_State* TimerScriptState() { return g_timer_state.load(std::memory_order_acquire); }
platform::NamedMutex* LuaMutex() { return g_lua_mutex.load(std::memory_order_acquire); }

void ShowScriptBox(const std::string& text, const std::string& caption) {
  // Script work broken off by the unload ends without boxes: nobody is left
  // to answer them.
  if (script_stop::applies_here()) return;
  UiRequestScope scope;
  platform::ui().message_box(text, caption, platform::kMbOk);
}

UiRequestScope::UiRequestScope() {
  platform::NamedMutex* mu = LuaMutex();
  if (mu && mu->owned_by_caller()) {
    counted_ = true;
    g_ui_requests_of_lock_holder.fetch_add(1);
  }
}

UiRequestScope::~UiRequestScope() {
  if (counted_) g_ui_requests_of_lock_holder.fetch_sub(1);
}

void CreateScriptStates() {
  g_main_state.store(NewScriptState(), std::memory_order_release);
  g_timer_state.store(NewScriptState(), std::memory_order_release);
  for (lua_State* L : {MainScriptState(), TimerScriptState()}) {
    OpenScriptLibraries(L);
    InstallChildProcessFunctions(L);
    InstallStoppableReads(L);
  }
  for (const luaL_Reg* f = kScriptFunctions; f->name; ++f) RegisterScriptFunction(f->name, f->func);
}

void ScriptStartup(int32_t timer_period_ms) {
  // The scripts are read once per process: a start-up after an unload in the
  // same process only restarts the timers the unload stopped.
  script_stop::clear();
  g_left_to_exit.store(false);
  RestartEventWorkers();
  if (MainScriptState()) {
    if (g_timer1_defined.load()) StartScriptTimer1(timer_period_ms);
    if (g_timer2_defined.load()) StartScriptTimer2(timer_period_ms);
    return;
  }
  CreateScriptStates();
  MainScriptLoaded.store(0);
  InstallScriptHooks();

  const std::string folder = platform::host_folder();
  const std::string main_path = platform::host_path(kMainScriptName);
  bool main_ran = false;
  if (file_exists(main_path)) {
    // Scripts open their own files relative to the host folder.
    if (::chdir(folder.c_str()) != 0) {
      // Still loadable: the path is absolute.
    }
    main_ran = run_script(MainScriptState(), main_path);
  }
  if (main_ran) {
    g_lua_mutex.store(new platform::NamedMutex("LUAMutex"), std::memory_order_release);
    lua_State* L = MainScriptState();
    HasWriteParameterHook.store(GlobalIsFunction(L, "WriteParameter") ? 1 : 0);
    HasGetInputHook.store(GlobalIsFunction(L, "GetInput") ? 1 : 0);
    HasSetOutputAllHook.store(GlobalIsFunction(L, "SetOutputAll") ? 1 : 0);
    MainScriptLoaded.store(1);
    if (GlobalIsFunction(L, "CRVNScriptTimer")) {
      g_timer1_defined.store(true);
      StartScriptTimer1(timer_period_ms);
    }
  }

  const std::string timer_path = platform::host_path(kTimerScriptName);
  if (file_exists(timer_path)) {
    run_script(TimerScriptState(), timer_path);
    // A script that defined its timer before failing still gets its timer.
    if (GlobalIsFunction(TimerScriptState(), "CRVNScriptTimer")) {
      g_timer2_defined.store(true);
      StartScriptTimer2(timer_period_ms);
    }
  }
}

namespace {

int begin_hook_call() {
  if (MainScriptLoaded.load() == 0) return 0;
  // Once the unload broke the scripts' work off, no hook starts on this
  // thread (the unloading thread's own DisConnect still runs).
  if (script_stop::applies_here()) return 0;
  if (!InEvent.load() && !InTimerCall.load() && ScriptCallDepth.load() != 0) return 0;
  platform::NamedMutex* mu = LuaMutex();
  if (!mu) return 0;
  const uint32_t total = EventWorkersStopped() ? kHookLockWaitAtUnloadMs : HookLockWaitMs();
  // A hook never runs without the lock: a failed wait skips it. The wait
  // goes in slices that look at the unload's stop, and on the UI thread at
  // whether the lock holder now waits for the UI thread: serving a request
  // of the lock holder, the UI thread would wait for a lock that is
  // released only once it has served the request (such a request may come
  // while it already waits).
  const bool serving = platform::ui().on_ui_thread() && !mu->owned_by_caller();
  uint32_t waited = 0;
  for (;;) {
    if (serving && g_ui_requests_of_lock_holder.load() > 0) return 0;
    if (script_stop::applies_here()) return 0;
    const uint32_t slice = std::min<uint32_t>(kHookLockSliceMs, total - waited);
    if (mu->wait(slice)) return 1;
    waited += slice;
    if (waited >= total) return 0;
  }
}

}  // namespace

int BeginHookCall() {
  if (begin_hook_call() == 0) return 0;
  g_hook_calls.fetch_add(1);
  ++t_hook_calls;
  return 1;
}

void EndHookCall() {
  --t_hook_calls;
  g_hook_calls.fetch_sub(1);
  if (platform::NamedMutex* mu = LuaMutex()) mu->release();
}

void StopScriptWork() {
  script_stop::request();
  EndChildProcesses();
}

bool WaitForHookCalls(int& polls_left) {
  auto others = [] { return g_hook_calls.load() - t_hook_calls; };
  while (others() > 0 && polls_left > 0) {
    platform::sleep_ms(kHookCallPollMs);
    --polls_left;
  }
  return others() <= 0;
}

void LeaveScriptStatesToExit() { g_left_to_exit.store(true); }

uint32_t HookLockWaitMs() { return g_hook_wait_ms.load(); }
uint32_t EventLockWaitMs() { return g_event_wait_ms.load(); }

void SetScriptLockWaitsForTests(uint32_t hook_ms, uint32_t event_ms) {
  g_hook_wait_ms.store(hook_ms ? hook_ms : kHookLockWaitMs);
  g_event_wait_ms.store(event_ms ? event_ms : kEventLockWaitMs);
}

std::string ScriptStatusText() {
  std::lock_guard<std::mutex> lock(status_mu());
  return status_text();
}

void SetScriptStatusText(const std::string& text) {
  std::lock_guard<std::mutex> lock(status_mu());
  status_text() = text.substr(0, std::min(kStatusTextMax, text.size()));
}

void ResetScriptHostForTests() {
  StopScriptTimersForTests();
  WaitForEventWorkersForTests();
  for (std::atomic<lua_State*>* s : {&g_main_state, &g_timer_state}) {
    if (lua_State* L = s->exchange(nullptr)) lua_close(L);
  }
  delete g_lua_mutex.exchange(nullptr);
  MainScriptLoaded.store(0);
  g_timer1_defined.store(false);
  g_timer2_defined.store(false);
  HasWriteParameterHook.store(0);
  HasGetInputHook.store(0);
  HasSetOutputAllHook.store(0);
  ScriptCallDepth.store(0);
  InEvent.store(false);
  InTimerCall.store(false);
  g_ui_requests_of_lock_holder.store(0);
  g_hook_calls.store(0);
  t_hook_calls = 0;
  g_left_to_exit.store(false);
  script_stop::clear();
  SetScriptLockWaitsForTests(0, 0);
  ResetCuttingEventsForTests();
  SetScriptStatusText("");
}

}  // namespace crvn::script
