// Test seam of the script host: puts it back in its load state so that a
// test can run the load step again with other scripts. Not for the library.
#pragma once

namespace crvn::script {

// Stops the timer threads and waits for the event workers (without
// limit), closes both states, drops "LUAMutex" and clears every flag, the
// sequence state and the status text.
void ResetScriptHostForTests();

}  // namespace crvn::script
