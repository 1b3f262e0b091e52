// Keeps the board's replies in step with the queries. A query whose read
// failed, or whose reply was not its own (wrong echo, short, wrong length),
// may leave a reply on the way: the board still holds it, or sends it
// late, and the next query would take it for its own. A new connection may
// find a reply that an earlier user of the board left. In all these cases
// the link is out of step, and the next transaction first sends a probe, a
// system-information query (no side effect on the board) whose reply is
// told apart by its command code and its length.
//
// The link keeps the reply shape (code and length) of every request whose
// reply is still unaccounted for, oldest first, and each probe takes a
// shape that none of them has, so every reply that comes is matched to the
// one request it can answer. The board answers in order: a reply to one of
// them settles every request before it (their replies are in or lost), and
// the link is in step again once the reply to the last of them is in. A
// reply that matches none (another process's, a duplicate) is dropped.
// With every probe shape taken, a transaction sends no new probe and only
// reads, however long the board stays silent.
#pragma once
#include <cstdint>

#include "core/usb/usb_driver.h"
#include "crvn2/mpusb.h"

namespace crvn {

// What a request's reply looks like: its echoed code and its length.
struct ReplyShape {
  uint8_t code;
  uint32_t length;
};

// The reply of a request of this shape is unaccounted for: the link is
// out of step until it, or a later request's reply, is in.
void mark_out_of_step(ReplyShape unanswered);
// A new connection (connect, or the reopen after the board went away):
// out of step with no request of our own unaccounted for.
void start_out_of_step();
bool out_of_step();
// In step, with nothing unaccounted for, as at load.
void reset_step();

// Brings the link in step before a transaction: writes a probe on w within
// write_ms (none when every probe shape is taken) and reads r within read_ms
// of the start, matching each reply as above. kDone when in step; otherwise
// the step that failed, as the transaction reports it (the last error is
// the failed transfer's, or the time-out), and what is still unaccounted
// for is kept for the next transaction.
usb::ExchangeResult resync(MPUSB_HANDLE w, MPUSB_HANDLE r, uint32_t write_ms, uint32_t read_ms);

}  // namespace crvn
