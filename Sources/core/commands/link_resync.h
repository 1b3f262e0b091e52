// Keeps the board's replies in step with the queries. A read that failed
// (timed out, stalled, cut off) may leave its reply on the way: the board
// still holds it, or sends it late, and the next query would take it for
// its own; the echo cannot tell a stale reply to the same command. After
// such a failure the next transaction first sends a probe, a query whose
// reply is known by its command code and its length, and drops whatever
// the board delivers before that reply. The board answers in order, so
// once the probe's reply is in, every reply of an earlier query has been
// read.
#pragma once
#include <cstdint>

#include "core/usb/usb_driver.h"
#include "crvn2/mpusb.h"

namespace crvn {

// A transaction's read failed: the next transaction resynchronises first.
void mark_out_of_step();
bool out_of_step();
// In step, as at load.
void reset_step();

// Writes the probe on w within write_ms and reads r until the probe's reply
// arrives, within read_ms of the start; at most a few other messages are
// dropped. kDone when in step again (the mark is cleared); otherwise the
// step that failed, as the transaction reports it (the last error is the
// failed transfer's, or the time-out), and the mark stays. Each probe asks
// for another number of items than the one before it, so a probe's own
// late reply is never taken for the next one's.
usb::ExchangeResult resync(MPUSB_HANDLE w, MPUSB_HANDLE r, uint32_t write_ms, uint32_t read_ms);

}  // namespace crvn
