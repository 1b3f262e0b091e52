// The status waits (homing, probing, the EEPROM and parameter completions):
// the status word is read by the board-status query, so each read takes
// and releases the board mutex itself and other threads' commands
// interleave with the wait. A wait carries the ticket of the board it
// began on: once that board is left (a disconnect, a connect elsewhere) or
// simulation is switched on, its next read fails with 0 and the wait ends;
// it never goes on against another board nor takes the simulated status
// for the board's. The pauses go through the platform clock seam.
#pragma once
#include <cstdint>

#include "core/commands/board_ticket.h"
#include "platform/clock.h"

namespace crvn::motion {

constexpr uint32_t kStsBufEmpty = 1u << 5;
constexpr uint32_t kStsHoming = 1u << 10;
constexpr uint32_t kStsProbing = 1u << 12;
constexpr uint32_t kStsProbeError = 1u << 13;

// Reads the status word (selection mask 1) from the ticket's board: 1 with
// *status, or the failing result (0 once the ticket is no longer valid)
// with *status unchanged.
int32_t read_status_word(const BoardTicket& ticket, uint32_t* status);

// Reads the status word until busy(status) is false, running on_wait() and
// pausing pause_ms before each further read. No time limit of its own: the
// wait ends when the board reports it is done, a read fails, or the ticket
// goes stale. 1 with *status the last word read, or the first failing
// read's result.
template <class Busy, class OnWait>
int32_t wait_while(const BoardTicket& ticket, uint32_t* status, int64_t pause_ms, Busy busy, OnWait on_wait) {
  for (;;) {
    const int32_t r = read_status_word(ticket, status);
    if (r != 1) return r;
    if (!busy(*status)) return 1;
    on_wait();
    platform::sleep_ms(pause_ms);
  }
}

}  // namespace crvn::motion
