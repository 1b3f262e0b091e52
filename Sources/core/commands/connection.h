// The connection's internal entries for the unload.
#pragma once
#include <cstdint>

namespace crvn {

// The unload's disconnection: as _CRVN_Disconnect (trace line, DisConnect
// hook, a pending local packet sent to its board, pipes closed), also while
// simulation is on. Simulation leaves a real connection open, and the
// unload must still leave that board, with what was queued for it, and
// close what the load opened. 1, or 0 when pending local moves were lost.
// Each wait for the board mutex is bounded by the unload's thread budget
// (250 ms); a disconnection that does not get the mutex in time leaves the
// connection as it is (another thread may still be in a transfer) and
// returns 0, for leave_board_after_threads to end.
int32_t disconnect_at_unload();

// The unload's end of a connection that its disconnection could not leave.
// Called once every thread of the library has ended, so nothing in this
// process uses the pipes any more: with the board mutex free at once, as
// the disconnection leaves the board (the pending local moves go to it
// first); held by another process, without writing (the moves are lost).
// Either way the pipes close and Connected is cleared. Nothing while not
// connected.
void leave_board_after_threads();

}  // namespace crvn
