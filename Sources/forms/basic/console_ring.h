// The BASIC console's receive ring: 16,384 bytes filled by the console
// reader and emptied by the window's drain. A full ring never blocks the
// reader: each further byte replaces the newest one and sets the overflow
// flag, which stays set until the ring is reset.
//
// Push, pop and reset are called with the console lock held (ConsoleLink
// owns it). The count and the overflow flag may be read without the lock
// (the reader's sleep choice, the drain's loop test); a stale value there
// only delays a byte to the next pass.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn::forms::basic {

constexpr int32_t kRingSize = 16384;

class ConsoleRing {
 public:
  // Adds one byte; when the ring is full the byte replaces the newest one
  // (the one just before the write index) and the overflow flag is set.
  void ConsoleRingPush(uint8_t b);
  // Takes the oldest byte. The caller has seen RingCount() above 0.
  uint8_t ConsoleRingPop();
  // Empties the ring and clears the overflow flag.
  void ResetConsoleRing();

  int32_t RingCount() const { return count_.load(std::memory_order_relaxed); }
  bool RingOverflow() const { return overflow_.load(std::memory_order_relaxed); }
  int32_t RingWriteIndex() const { return write_; }
  int32_t RingReadIndex() const { return read_; }

 private:
  uint8_t bytes_[kRingSize] = {};
  std::atomic<int32_t> count_{0};
  std::atomic<bool> overflow_{false};
  int32_t write_ = 0;
  int32_t read_ = 0;
};

}  // namespace crvn::forms::basic
