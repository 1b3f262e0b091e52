// Connection and simulation exports: connect (with the item-6 query and
// the fast-mode command), disconnect, simulation switch, the host's
// application identifier and the library version.
#include "core/motion/axis_mask.h"
#include "core/commands/board_link.h"
#include "core/commands/command_skeleton.h"
#include "core/runtime/hooks.h"
#include "core/commands/simulation_state.h"
#include "core/runtime/trace.h"
#include "crvn2/commands.h"

using namespace crvn;

namespace {

constexpr int32_t kLibraryVersion = 0x01030000;
constexpr int32_t kItem6Mask = 0x40;
// The connect's wait for the board mutex: as long as the longest wait of a
// command (a parameter write's).
constexpr uint32_t kConnectMutexMs = 1000;

}  // namespace

CRVN2_API int32_t _CRVN_SetSimulationMode(int32_t mode) {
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
      // recovery has no instance to reopen, so every board command fails
      // until a connect succeeds, instead of reaching the board of the
      // connection before.
      // The wait is bounded: the mutex is shared by every process, and one
      // that stopped while holding it must not hang this one. A connect
      // that does not get it changes nothing.
      BoardMutexLock lock(kConnectMutexMs);
      if (!lock.owned()) {
        CRVN_TRACE("Connect failed");
        return 0;
      }
      close_pipes();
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
    uint32_t item6 = 0;
    if (_CRVN_GetSysInfo(kItem6Mask, &item6) == 1) SysInfoItem6 = item6;
    if (SysInfoItem6.load() > kFastModeItem6) _CRVN_SetUSBSpeedMode(1);
    return 1;
  });
}

CRVN2_API int32_t _CRVN_Disconnect(void) {
  return cmd::guarded([] {
    CRVN_TRACE("Disconnect");
    if (simulating()) return 1;
    {
      // No transfer is running once we get the mutex.
      BoardMutexLock lock(platform::kInfinite);
    }
    hooks::hook_host().disconnect();
    // The pipes change under the mutex, so no other thread's transfer (or
    // its recovery) uses them while they close.
    BoardMutexLock lock(platform::kInfinite);
    close_pipes();
    Connected = 0;
    return 1;
  });
}
