// The connection number and the tickets checked against it.
#include "core/commands/board_ticket.h"

#include "core/commands/board_link.h"
#include "core/commands/simulation_state.h"

namespace crvn {

namespace {

std::atomic<uint32_t> g_connection{0};

}  // namespace

uint32_t connection_number() { return g_connection.load(); }

void next_connection() { g_connection.fetch_add(1); }

// Takes a snapshot of the connection number and the simulation switch; when a board is not
// connected or simulation is on at this moment, on_board_ is false and the ticket never becomes
// valid.
BoardTicket::BoardTicket()
    : connection_(connection_number()),
      simulation_(simulated().switched_on.load()),
      on_board_(connected() && !simulating()) {}

// False once next_connection has run since construction, or once switched_on holds any value other
// than the one recorded.
bool BoardTicket::valid() const {
  return on_board_ && connected() && !simulating() && connection_number() == connection_ &&
         simulated().switched_on.load() == simulation_;
}

}  // namespace crvn
