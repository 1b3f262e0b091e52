// The connection's internal entry for the unload.
#pragma once
#include <cstdint>

namespace crvn {

// The unload's disconnection: as _CRVN_Disconnect (trace line, DisConnect
// hook, a pending local packet sent to its board, pipes closed), also while
// simulation is on. Simulation leaves a real connection open, and the
// unload must still leave that board, with what was queued for it, and
// close what the load opened. 1, or 0 when pending local moves were lost.
int32_t disconnect_at_unload();

}  // namespace crvn
