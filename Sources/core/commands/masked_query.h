// The masked multi-value queries (board status, system information): each
// set bit of a 32-bit mask selects one 32-bit value, answered packed in bit
// order. A reply must fit the 64-byte reply buffer, so at most 15 items.
#pragma once
#include <cstdint>

namespace crvn {
class BoardTicket;
class ReplyBuffer;
}

namespace crvn::cmd {

constexpr int kMaxMaskedItems = 15;
constexpr int kTracedStatusItems = 14;  // status items 0 to 13: trace labels, simulated values
constexpr int kSimulatedSysInfoItems = 15;

// The number of set bits of mask.
int mask_items(uint32_t mask);

// Connection test, refusals (a null array, more than 15 items: 0, nothing
// sent), Session, packet code + mask, transaction of 4n + 2 bytes, echo,
// then the n values into values. The values stay untouched on failure.
// With a ticket, the Session checks it (board_ticket.h).
int32_t masked_query(uint8_t code, uint32_t mask, uint32_t* values, const BoardTicket* ticket = nullptr);

// The board-status query on the board itself (never the simulated one):
// masked_query of code 70, then, with the trace on, the status trace line
// and the status word for the monitor. _CRVN_GetBoardStatus runs it when
// simulation is off; the status waits run it with their ticket.
int32_t board_status(uint32_t mask, uint32_t* values, const BoardTicket* ticket = nullptr);

// The system-information query on the board itself: its trace line, then
// masked_query of code 76. _CRVN_GetSysInfo runs it when simulation is
// off; the connect runs it with the new connection's ticket.
int32_t sys_info(uint32_t mask, uint32_t* values, const BoardTicket* ticket = nullptr);

// Reads n 32-bit values of a complete reply (read position after the echo).
void read_masked_values(ReplyBuffer& reply, int n, uint32_t* values);

// The simulated answer: for each selected item below `items`, in bit order,
// the next slot receives value(item); higher items take no slot.
template <class F>
void simulate_masked(uint32_t mask, int items, uint32_t* values, F&& value) {
  int k = 0;
  for (int item = 0; item < items; ++item)
    if (mask & (1u << item)) values[k++] = value(item);
}

}  // namespace crvn::cmd
