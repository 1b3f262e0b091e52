// The two script-timer threads: timer 1 calls CRVNScriptTimer of the main
// state under "LUAMutex", timer 2 that of the timer state without it; both
// only while a board is connected, pausing the period between calls.
#pragma once
#include <cstdint>

namespace crvn::script {

void StartScriptTimer1(int32_t period_ms);
void StartScriptTimer2(int32_t period_ms);

// True while the thread runs (timer 2 clears it itself after a failed call).
bool ScriptTimer1Running();
bool ScriptTimer2Running();

// Tests: asks both threads to stop and waits without limit until they
// have ended.
void StopScriptTimersForTests();

}  // namespace crvn::script
