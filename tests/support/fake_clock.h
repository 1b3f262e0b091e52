// A fake for the platform clock seam: virtual nanoseconds that move only when
// a test says so, when the code under test sleeps (each sleep is recorded as
// a slice and advances virtual time by it), or by a fixed step on every read.
// Install it for a scope with ScopedFakeClock.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace crvn::testing {

class FakeClock : public platform::Clock {
 public:
  int64_t now_ns() override {
    std::lock_guard<std::mutex> lock(mu_);
    int64_t t = now_;
    now_ += step_per_read_ns_;
    return t;
  }

  void sleep_ms(int64_t ms) override {
    std::function<void(int64_t)> hook;
    {
      std::lock_guard<std::mutex> lock(mu_);
      slices_.push_back(ms);
      now_ += ms * 1000000;
      hook = on_sleep_;
    }
    if (hook) hook(ms);
  }

  void set_ns(int64_t t) {
    std::lock_guard<std::mutex> lock(mu_);
    now_ = t;
  }
  void advance_ms(int64_t ms) {
    std::lock_guard<std::mutex> lock(mu_);
    now_ += ms * 1000000;
  }
  // Every read of the clock moves it by ns afterwards (for busy spins).
  void set_step_per_read_ns(int64_t ns) {
    std::lock_guard<std::mutex> lock(mu_);
    step_per_read_ns_ = ns;
  }
  // Called after each sleep, outside the clock's lock.
  void set_on_sleep(std::function<void(int64_t)> hook) {
    std::lock_guard<std::mutex> lock(mu_);
    on_sleep_ = std::move(hook);
  }
  std::vector<int64_t> slices() const {
    std::lock_guard<std::mutex> lock(mu_);
    return slices_;
  }
  void clear_slices() {
    std::lock_guard<std::mutex> lock(mu_);
    slices_.clear();
  }

 private:
  mutable std::mutex mu_;
  int64_t now_ = 1000000000;  // not 0: a zero counter is not special anywhere
  int64_t step_per_read_ns_ = 0;
  std::vector<int64_t> slices_;
  std::function<void(int64_t)> on_sleep_;
};

// Installs a FakeClock for the scope; the system clock comes back after.
class ScopedFakeClock {
 public:
  ScopedFakeClock() { platform::set_clock(&clock_); }
  ~ScopedFakeClock() { platform::set_clock(nullptr); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
  FakeClock* operator->() { return &clock_; }
  FakeClock& get() { return clock_; }

 private:
  FakeClock clock_;
};

}  // namespace crvn::testing
