// Connection and simulation exports: connect (with the item-6 query and
// the fast-mode command), disconnect, simulation switch, the host's
// application identifier and the library version; and the unload's
// disconnection.
#include "core/commands/connection.h"

#include "core/motion/axis_mask.h"
#include "core/commands/board_link.h"
#include "core/commands/command_skeleton.h"
#include "core/commands/local_packet.h"
#include "core/commands/masked_query.h"
#include "core/runtime/hooks.h"
#include "core/runtime/shutdown_budget.h"
#include "core/commands/simulation_state.h"
#include "core/runtime/trace.h"
#include "crvn2/commands.h"

using namespace crvn;

namespace {

constexpr int32_t kLibraryVersion = 0x01030000;
constexpr int32_t kItem6Mask = 0x40;
// The unload's waits for the board mutex: as long as its budget for the
// library's threads, so that a mutex held by a stopped process delays the
// host's unload no more than a thread that does not end.
constexpr uint32_t kUnloadMutexMs = ShutdownBudget::kPolls * ShutdownBudget::kPollMs;

// Leaves the board the pipes are open to; the caller owns the board mutex.
// A pending local packet goes to the board it was queued for first (while
// connected: a board switched to its boot loader takes no moves), then the
// packet is empty, the pipes close and the connection number changes, so
// no move queued on this connection reaches another board and no wait or
// local append begun on it goes on. The flush's result: 0 when the pending
// moves could not be sent and are lost.
int32_t leave_board_locked() {
  const int32_t sent = connected() ? flush_local_packet_locked() : 1;
  reset_command_packet();
  close_pipes();
  next_connection();
  return sent;
}

int32_t disconnect_failed() {
  CRVN_TRACE("Disconnect failed");
  return 0;
}

// The disconnection itself, whatever the simulation mode: no transfer is
// running once the board mutex is obtained, then the DisConnect hook, then
// the board is left. 1, or 0 when pending local moves were lost or the
// mutex was not had in time. Each wait for the mutex is bounded by
// mutex_ms: the mutex is shared by every process, and one stopped while
// holding it must not hang this one. Without the mutex nothing changes
// (the DisConnect hook may have run): a transfer of another thread of
// this process may still be using the pipes, and closing them under it
// would let its recovery open them again on a connection that is gone.
// The connection stays as it is, for a later disconnect.
int32_t disconnect_board(uint32_t mutex_ms) {
  {
    BoardMutexLock lock(mutex_ms);
    if (!lock.owned()) return disconnect_failed();
  }
  hooks::hook_host().disconnect();
  // The pipes change under the mutex, so no other thread's transfer (or
  // its recovery) uses them while they close.
  BoardMutexLock lock(mutex_ms);
  if (!lock.owned()) return disconnect_failed();
  const int32_t sent = leave_board_locked();
  Connected = 0;
  return sent;
}

}  // namespace

namespace crvn {

int32_t disconnect_at_unload() {
  return cmd::guarded([] {
    CRVN_TRACE("Disconnect");
    return disconnect_board(kUnloadMutexMs);
  });
}

void leave_board_after_threads() {
  cmd::guarded([] {
    if (!connected()) return 1;
    BoardMutexLock lock(0);
    if (lock.owned()) return leave_board_locked();
    // Held by another process: nothing goes to a board without the mutex
    // (that process may be between a request and its reply on this very
    // board), so the pending local moves are lost. No thread of this
    // process is left to use the pipes or the packet.
    reset_command_packet();
    close_pipes();
    next_connection();
    return 0;
  });
  Connected = 0;
}

}  // namespace crvn

CRVN2_API int32_t _CRVN_SetSimulationMode(int32_t mode) {
  // Counted first: a wait begun on the board sees the switch even when
  // simulation is switched off again before its next read.
  if (mode != 0) simulated().switched_on.fetch_add(1);
  simulated().mode = mode;
  return 1;
}

CRVN2_API int32_t _CRVN_GetDLLVersion(void) { return kLibraryVersion; }

CRVN2_API int32_t _CRVN_SetUserApplicationID(int32_t id) {
  return cmd::guarded([&] {
    CRVN_TRACE("SetUserApplication %d", id);
    ApplicationId = id;
    return 1;
  });
}

CRVN2_API int32_t _CRVN_Connect(int32_t instance) {
  return cmd::guarded([&] {
    CRVN_TRACE("Connect");
    if (simulating()) return 1;
    {
      // The pipes change under the mutex, so no other thread's transfer,
      // nor the recovery after one, uses them meanwhile. A connect that
      // fails leaves no connection behind: the pipes stay closed and the
      // recovery has no device to reopen, so every board command fails
      // until a connect succeeds, instead of reaching the board of the
      // connection before. The wait is bounded: the mutex is shared by
      // every process, and one that stopped while holding it must not hang
      // this one. A connect that does not get it changes nothing.
      BoardMutexLock lock(kLongMutexMs);
      if (!lock.owned()) {
        CRVN_TRACE("Connect failed");
        return 0;
      }
      leave_board_locked();
      forget_device();
      if (!open_pipes(static_cast<uint32_t>(instance))) {
        CRVN_TRACE("Connect failed");
        return 0;
      }
    }
    CRVN_TRACE("Connect success");
    Connected = 1;
    hooks::hook_host().connect();
    LockAxis(0);
    // A failed query must not leave an earlier board's figure in place.
    SysInfoItem6 = 0;
    // From the board just connected, never the simulated figure: once
    // simulation came on meanwhile (the Connect hook may switch it), the
    // query is not sent and the copy stays 0, so no fast mode is assumed.
    uint32_t item6 = 0;
    const BoardTicket ticket;
    if (cmd::sys_info(kItem6Mask, &item6, &ticket) == 1) SysInfoItem6 = item6;
    if (SysInfoItem6.load() > kFastModeItem6) _CRVN_SetUSBSpeedMode(1);
    return 1;
  });
}

CRVN2_API int32_t _CRVN_Disconnect(void) {
  return cmd::guarded([] {
    CRVN_TRACE("Disconnect");
    if (simulating()) return 1;
    return disconnect_board(kLongMutexMs);
  });
}
