// Script activity flags that the trace appends as tags to its file lines:
// the depth of script-callable calls in progress, an event step running,
// a timer call running. The script host sets them; the trace only reads.
#pragma once
#include <atomic>

namespace crvn {

extern std::atomic<int> ScriptCallDepth;  // " (INLUA=%d) " when not 0
extern std::atomic<bool> InEvent;         // " (USING LUA)"
extern std::atomic<bool> InTimerCall;     // " (IN TIMER)"

}  // namespace crvn
