// The axis offsets and their two setters.
#include "core/motion/axis_offsets.h"

#include "core/runtime/trace.h"

namespace crvn {

// One offset per axis in X, Y, Z, A, B order, all 0 at load.
std::atomic<int32_t> AxisOffsets[5] = {};

void SetOffset(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b) {
  const int32_t v[5] = {x, y, z, a, b};
  for (int k = 0; k < 5; ++k) AxisOffsets[k].store(v[k], std::memory_order_relaxed);
  CRVN_TRACE("       SetOffset to X=%d Y=%d Z=%d A=%d B=%d", x, y, z, a, b);
}

// Same stored result as SetOffset(0, 0, 0, 0, 0), with its own shorter trace line.
void ResetOffset() {
  for (auto& o : AxisOffsets) o.store(0, std::memory_order_relaxed);
  CRVN_TRACE("       ResetOffset");
}

}  // namespace crvn
