// The script host as the rest of the library sees it: the load step of the
// start-up, the timer stop of the shut-down, the rule that decides whether a
// board function may call a hook of the main script, and the status text
// that scripts leave for the status monitors.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace crvn::script {

// 1 when "CRVN2DLLScript.lua" existed in the host folder, loaded and ran
// without error and "LUAMutex" exists; hooks, event steps and timer 1 need it.
extern std::atomic<int32_t> MainScriptLoaded;

// Load step of the start-up, run once after the debug settings: creates the
// two script states, loads and runs both scripts from the host folder
// (error boxes captioned "Error"), creates "LUAMutex", records the hooks and
// starts the timer threads, which pause timer_period_ms between two calls.
void ScriptStartup(int32_t timer_period_ms);

// Very first step of the unload and of the exit: from here on the scripts'
// work is broken off wherever it stands, on every thread but the calling
// one (script_stop::request), and the children that scripts started with
// io.popen are ended. The next ScriptStartup lets scripts run again.
void StopScriptWork();

// After the timers and the steps, within the same budget: waits until no
// other thread is inside a hook any more (a host thread's GetInput, the UI
// thread's WriteParameter under the card's "Envoyer"), each broken off by
// the stop. True when none is left.
bool WaitForHookCalls(int& polls_left);

// The process exits: the script states are left to it, never closed, for a
// thread that may still be inside one.
void LeaveScriptStatesToExit();

// First step of the shut-down: asks both timer threads to stop and polls
// every 5 ms until each has acknowledged, spending at most polls_left polls
// (shared with the monitor thread's stop, so it is decremented per poll).
void StopScriptTimers(int& polls_left);

// Next step of the shut-down, within the same budget: workers still waiting
// for their turn or for "LUAMutex" give up, a step still running is broken
// off at its next Lua instructions (a step waiting for an input in a loop,
// a loop without end), and every worker's thread is joined. True when all
// have ended; false when one outlived the budget (stuck in a C call) and
// is left running. Until the next load no step runs, and a hook waits only
// briefly for the lock.
bool StopEventWorkers(int& polls_left);

// 1 when the caller may call a hook in the main state and now holds
// "LUAMutex" (release it with EndHookCall), 0 when it must not call the
// hook (nothing to release): no main script, a script function outside an
// event step or timer-1 call is running, the 30 s wait for the lock failed
// (a short one once the unload stopped the workers), or the calling thread is the UI thread serving the lock holder.
int BeginHookCall();
// Releases the lock taken by a BeginHookCall that returned 1.
void EndHookCall();

// The last text a script passed to SetStatus (at most 255 bytes).
std::string ScriptStatusText();

}  // namespace crvn::script
