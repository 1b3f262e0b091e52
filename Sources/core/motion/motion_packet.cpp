// Per-axis fields, masks and the flush step of the motion commands.
#include "core/motion/motion_packet.h"

#include "core/commands/local_packet.h"

namespace crvn::motion {

int axis_count(uint32_t mask) { return __builtin_popcount(mask & kAllAxes); }

uint32_t relative_mask(const int32_t distance[kAxes]) {
  uint32_t m = 0;
  for (int k = 0; k < kAxes; ++k)
    if (distance[k] != 0) m |= 1u << k;
  return enabled(m);
}

void add_axis_fields(CommandPacket& p, uint32_t mask, const int32_t value[kAxes]) {
  for (int k = kAxes - 1; k >= 0; --k)
    if (mask & (1u << k)) p.add32(static_cast<uint32_t>(value[k]));
}

int32_t flush_first() { return _CRVN_FlushLocalBuf(); }

}  // namespace crvn::motion
