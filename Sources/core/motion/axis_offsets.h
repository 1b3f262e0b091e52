// The axis offsets: five signed 32-bit values X, Y, Z, A, B added to the
// coordinates of the absolute profile and speed moves (packet and
// simulation alike). 0 at load; set and cleared by the scripts. Plain
// words, read and written without a lock.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

extern std::atomic<int32_t> AxisOffsets[5];

// Stores the five offsets and traces "       SetOffset to X=%d ...".
void SetOffset(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b);
// Sets all five to 0 and traces "       ResetOffset".
void ResetOffset();

// coordinate + the offset of axis k (0 X .. 4 B), wrapping in 32 bits as the
// board's field does.
inline int32_t with_offset(int k, int32_t coordinate) {
  return static_cast<int32_t>(static_cast<uint32_t>(coordinate) +
                              static_cast<uint32_t>(AxisOffsets[k].load(std::memory_order_relaxed)));
}

}  // namespace crvn
