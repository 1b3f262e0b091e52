// The system clock behind the clock seam: CLOCK_MONOTONIC for time, nanosleep
// for pauses. A test may install its own clock in its place.
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

namespace crvn::platform {

namespace {

class SystemClock : public Clock {
 public:
  int64_t now_ns() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }

  void sleep_ms(int64_t ms) override {
    if (ms <= 0) {
      sched_yield();
      return;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    // Resume after a signal so a pause is never cut short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

SystemClock g_system_clock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& clock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : g_system_clock;
}

void set_clock(Clock* c) { g_clock.store(c, std::memory_order_release); }

}  // namespace crvn::platform
