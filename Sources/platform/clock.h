// Monotonic clock and sleeper behind one seam. Production code reads time
// and sleeps only through here, so tests can install a fake that records the
// sleep slices and advances virtual time instead of sleeping.
#pragma once
#include <cstdint>

namespace crvn::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic nanoseconds from an arbitrary origin; never goes backwards.
  virtual int64_t now_ns() = 0;
  // Sleeps about ms milliseconds (0 yields). Must not be called with ms < 0.
  virtual void sleep_ms(int64_t ms) = 0;
};

// The clock in use: the system's monotonic clock unless a test installed one.
Clock& clock();
// Installs c (nullptr restores the system clock). Tests only; not thread-safe
// against concurrent readers.
void set_clock(Clock* c);

inline int64_t now_ms() { return clock().now_ns() / 1000000; }
inline void sleep_ms(int64_t ms) { clock().sleep_ms(ms < 0 ? 0 : ms); }

}  // namespace crvn::platform
