// The flush of the local packet, both under a command's board mutex and as
// the export _CRVN_FlushLocalBuf.
#include "core/commands/local_packet.h"

#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "core/commands/command_skeleton.h"
#include "core/runtime/trace.h"

namespace crvn {

int32_t flush_local_packet_locked() {
  CommandPacket& p = command_packet();
  if (!p.pending()) return 1;
  trace::line("FlushLocalBuf");
  return write_to_board(p.data(), static_cast<uint32_t>(p.wire_size()));
}

}  // namespace crvn

CRVN2_API int32_t _CRVN_FlushLocalBuf(void) {
  return crvn::cmd::guarded([] {
    // Unlocked peek: an empty packet needs neither the mutex nor a trace
    // line. A packet that another thread fills meanwhile leaves with its
    // own next flush.
    if (!crvn::command_packet().pending()) return 1;
    // Bounded: the mutex is shared by every process, and one stopped while
    // holding it must not hang this one. Without it the packet stays
    // pending, for the next flush or command.
    crvn::BoardMutexLock lock(crvn::kLongMutexMs);
    if (!lock.owned()) return 0;
    return crvn::flush_local_packet_locked();
  });
}
