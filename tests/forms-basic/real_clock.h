// The system's monotonic clock as a Clock object, for a thread that must
// not run on a test's virtual time (the console reader of a window test
// idles in real time while the test moves its virtual clock).
#pragma once
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace crvn::testing {

class RealClock : public platform::Clock {
 public:
  int64_t now_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleep_ms(int64_t ms) override {
    if (ms <= 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace crvn::testing
