// Test seam of the script host: puts it back in its load state so that a
// test can run the load step again with other scripts. Not for the library.
#pragma once
#include <cstdint>

namespace crvn::script {

// Stops the timer threads and waits for the event workers (without
// limit), closes both states, drops "LUAMutex" and clears every flag, the
// sequence state and the status text.
void ResetScriptHostForTests();

// Shortens the waits for "LUAMutex" of the hooks (30000 ms) and of the event
// steps and the break (1,000,000 ms), so that a test can make them fail.
// 0 restores both.
void SetScriptLockWaitsForTests(uint32_t hook_ms, uint32_t event_ms);

}  // namespace crvn::script
