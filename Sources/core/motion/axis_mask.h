// The library-wide axis-enable mask: every outgoing per-axis mask of the
// buffered moves, ramps, position writes, homing, slow stops and pulse data
// is ANDed with it, so an axis whose bit is clear is locked. 0 at load;
// written only by LockAxis, which stores the complement of the locked axes.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

extern std::atomic<uint32_t> AxisEnableMask;

inline uint32_t axis_enable_mask() { return AxisEnableMask.load(std::memory_order_relaxed); }

// Locks the axes of `locked` (bit 0 X .. bit 4 B) and enables the others:
// AxisEnableMask = ~locked. LockAxis(0) enables every axis.
void LockAxis(uint32_t locked);

// Back to 0 (every axis locked), the state at load.
void reset_axis_enable_mask();

}  // namespace crvn
