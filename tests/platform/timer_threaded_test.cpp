// Concurrent waits on one CKETimer: each wait measures from its own start,
// so a short wait that starts late neither ends early nor ends the long one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/runtime/timer.h"

namespace crvn {
namespace {

using Ms = std::chrono::milliseconds;

int64_t measured_wait(CKETimer& timer, int64_t ms) {
  auto start = std::chrono::steady_clock::now();
  timer.Wait(ms);
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start).count();
}

TEST(CKETimerThreaded, ConcurrentWaitsKeepTheirOwnStart) {
  CKETimer timer;
  ASSERT_TRUE(timer.Init(false));
  int64_t long_ms = 0;
  int64_t short_ms = 0;
  std::thread long_waiter([&] { long_ms = measured_wait(timer, 300); });
  std::this_thread::sleep_for(Ms(80));
  std::thread short_waiter([&] { short_ms = measured_wait(timer, 120); });
  long_waiter.join();
  short_waiter.join();
  // Lower bounds only: sharing one start would end the short wait about 80 ms
  // early and would end the long one when the short one returned.
  EXPECT_GE(long_ms, 300);
  EXPECT_GE(short_ms, 120);
}

}  // namespace
}  // namespace crvn
