// The shared transfer of the board-status and system-information queries.
#include "core/commands/masked_query.h"

#include "core/commands/command_skeleton.h"

namespace crvn::cmd {

int mask_items(uint32_t mask) {
  // Each step clears the lowest set bit: 0x40 gives 1, and 0x7 gives 3.
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

void read_masked_values(ReplyBuffer& reply, int n, uint32_t* values) {
  // Reads no more than kMaxMaskedItems values, whatever n is.
  for (int i = 0; i < n && i < kMaxMaskedItems; ++i) values[i] = reply.read32();
}

int32_t masked_query(uint8_t code, uint32_t mask, uint32_t* values, const BoardTicket* ticket) {
  if (!connected()) return 0;
  const int n = mask_items(mask);
  // The refusal comes before the Session, so nothing is sent. Example: mask 0xFFFF selects 16
  // items and is refused.
  if (values == nullptr || n > kMaxMaskedItems) return 0;
  Session s(kCommandMutexMs, Session::Pending::kSend, ticket);
  if (!s) return s.status();
  static constexpr Layout kMaskField{4};
  s.build(Row{code, kMaskField, Layout{}, nullptr}, {mask});
  // 4 bytes per item plus 2: the item-6 mask 0x40 expects a 6-byte reply.
  const int32_t r = s.transact(code, 4u * uint32_t(n) + 2u);
  if (r != 1) return r;
  read_masked_values(s.reply(), n, values);
  return 1;
}

}  // namespace crvn::cmd
