// The receive ring's push, pop and reset.
#include "forms/basic/console_ring.h"

namespace crvn::forms::basic {

namespace {
// Wraps at the end of the storage: index 16383 gives 0.
int32_t next_index(int32_t i) { return i + 1 == kRingSize ? 0 : i + 1; }
}  // namespace

void ConsoleRing::ConsoleRingPush(uint8_t b) {
  const int32_t count = count_.load(std::memory_order_relaxed);
  // When full, neither the write index nor the count moves. The byte overwrites the newest slot
  // (write 0 gives slot 16383), so the read order and the oldest bytes stay intact.
  if (count >= kRingSize) {
    overflow_.store(true, std::memory_order_relaxed);
    bytes_[write_ == 0 ? kRingSize - 1 : write_ - 1] = b;
    return;
  }
  bytes_[write_] = b;
  write_ = next_index(write_);
  count_.store(count + 1, std::memory_order_relaxed);
}

uint8_t ConsoleRing::ConsoleRingPop() {
  const int32_t count = count_.load(std::memory_order_relaxed);
  if (count <= 0) return 0;  // nothing held: callers test the count first
  const uint8_t b = bytes_[read_];
  read_ = next_index(read_);
  count_.store(count - 1, std::memory_order_relaxed);
  return b;
}

void ConsoleRing::ResetConsoleRing() {
  // The count and flag are cleared along with both indexes. Any byte left in storage is
  // unreachable, because pops go by the count.
  count_.store(0, std::memory_order_relaxed);
  overflow_.store(false, std::memory_order_relaxed);
  write_ = 0;
  read_ = 0;
}

}  // namespace crvn::forms::basic
