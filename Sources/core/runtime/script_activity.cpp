// The script-activity flags the trace reads for its tags; the script host
// sets them.
#include "core/runtime/script_activity.h"

namespace crvn {

std::atomic<int> ScriptCallDepth{0};
std::atomic<bool> InEvent{false};
std::atomic<bool> InTimerCall{false};

}  // namespace crvn
