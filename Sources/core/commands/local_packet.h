// The local packet: moves collected in the command packet without being
// sent (the length byte is not 0), and the flush that sends it.
#pragma once
#include <cstdint>

#include "crvn2/export.h"

namespace crvn {

// Sends a pending local packet. The caller owns the board mutex. 1 when
// nothing was pending or the write succeeded, 0 when it failed; the packet
// is empty afterwards either way (a local packet whose write failed is lost).
int32_t flush_local_packet_locked();

}  // namespace crvn

// Sends a pending local packet: 1 with nothing pending (no trace, no mutex),
// else the write's result. Waits at most 1000 ms for the board mutex;
// without it, 0 and the packet stays pending.
CRVN2_API int32_t _CRVN_FlushLocalBuf(void);
