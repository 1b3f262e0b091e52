// Internals of the script host shared by its files: the two states, the
// script lock, the recorded hooks, the box helper and the scope that marks
// a UI request made by the lock holder.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/named_mutex.h"
#include "script/lua_api.h"

namespace crvn::script {

// The main state (hooks, steps, timer 1) and the timer state (timer 2);
// null before the load step.
lua_State* MainScriptState();
lua_State* TimerScriptState();

// "LUAMutex": null unless the main script loaded.
platform::NamedMutex* LuaMutex();

// Recorded once after the main script ran: the global is a function.
extern std::atomic<int32_t> HasWriteParameterHook;
extern std::atomic<int32_t> HasGetInputHook;
extern std::atomic<int32_t> HasSetOutputAllHook;

// Shows text (the script's own text, never a format) in an OK box with
// caption, from any thread.
void ShowScriptBox(const std::string& text, const std::string& caption);

// Marks, for its lifetime, a UI request that the calling thread makes while
// it holds "LUAMutex": the UI thread serving it then skips its own hook
// calls instead of waiting for the lock that its requester holds.
class UiRequestScope {
 public:
  UiRequestScope();
  ~UiRequestScope();
  UiRequestScope(const UiRequestScope&) = delete;
  UiRequestScope& operator=(const UiRequestScope&) = delete;

 private:
  bool counted_ = false;
};

// Creates both states, opens their libraries and registers the script
// functions in both.
void CreateScriptStates();

// The waits for "LUAMutex": hooks, event steps and the break.
uint32_t HookLockWaitMs();
uint32_t EventLockWaitMs();

// Installs the real hooks into the board commands' hook seam.
void InstallScriptHooks();

// Stores the SetStatus text (cut at 255 bytes).
void SetScriptStatusText(const std::string& text);

}  // namespace crvn::script
