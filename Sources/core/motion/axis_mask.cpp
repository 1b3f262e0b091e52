// The axis-enable mask and LockAxis.
#include "core/motion/axis_mask.h"

namespace crvn {

std::atomic<uint32_t> AxisEnableMask{0};

void LockAxis(uint32_t locked) { AxisEnableMask.store(~locked, std::memory_order_relaxed); }

void reset_axis_enable_mask() { AxisEnableMask.store(0, std::memory_order_relaxed); }

}  // namespace crvn
