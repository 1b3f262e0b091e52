// CKETimer on a fake clock: the sleep slices of Wait, the millisecond
// arithmetic of ElapsedMs, the wrap check and the uninitialised assertion.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/runtime/timer.h"
#include "fake_clock.h"

namespace crvn {
namespace {

using crvn::testing::ScopedFakeClock;

struct SliceCase {
  int64_t ms;
  std::vector<int64_t> slices;
};

class CoarseWait : public ::testing::TestWithParam<SliceCase> {};

TEST_P(CoarseWait, SleepsInTheExpectedSlices) {
  ScopedFakeClock clock;
  CKETimer timer;
  ASSERT_TRUE(timer.Init(false));
  timer.Wait(GetParam().ms);
  EXPECT_EQ(clock->slices(), GetParam().slices);
}

INSTANTIATE_TEST_SUITE_P(Table, CoarseWait,
                         ::testing::Values(SliceCase{2, {10}},                   // one coarse slice
                                           SliceCase{15, {10, 10}},              // 15 is still the tail
                                           SliceCase{16, {1, 10, 10}},           // 1 ms before the tail
                                           SliceCase{500, {485, 10, 10}},        // 500 is not "more than 500"
                                           SliceCase{501, {200, 286, 10, 10}},   // one long slice first
                                           SliceCase{600, {200, 385, 10, 10}},   // 200, ~385, then 10 ms
                                           SliceCase{1000, {200, 200, 200, 385, 10, 10}},
                                           SliceCase{0, {}},                     // returns at once
                                           SliceCase{-5, {}},
                                           SliceCase{INT64_MIN, {}}));

TEST(CKETimerTest, PreciseWaitSpinsThroughTheTail) {
  ScopedFakeClock clock;
  clock->set_step_per_read_ns(1000000);  // each counter read moves 1 ms, so spins end
  CKETimer timer;
  ASSERT_TRUE(timer.Init(true));
  timer.Wait(20);
  EXPECT_EQ(clock->slices(), std::vector<int64_t>{5});  // only the part above the tail sleeps
}

TEST(CKETimerTest, ElapsedMsTruncatesAndSurvivesLongSpans) {
  ScopedFakeClock clock;
  CKETimer timer;
  ASSERT_TRUE(timer.Init(false));
  EXPECT_EQ(timer.m_Freq, 1000000000);
  EXPECT_EQ(timer.ElapsedMs(), 0);
  clock->advance_ms(1);
  EXPECT_EQ(timer.ElapsedMs(), 1);
  clock->set_ns(1000000000 + 2999999);
  EXPECT_EQ(timer.ElapsedMs(), 2);
  // 200 days: the nanosecond span times 1000 no longer fits 64 bits.
  const int64_t days200_ms = int64_t{200} * 24 * 3600 * 1000;
  clock->set_ns(1000000000 + days200_ms * 1000000);
  EXPECT_EQ(timer.ElapsedMs(), days200_ms);
  // Below the zero point the division truncates toward zero.
  clock->set_ns(1000000000 - 1500000);
  EXPECT_EQ(timer.ElapsedMs(), -1);
}

TEST(CKETimerTest, ElapsedMsBeforeInitIsZero) {
  ScopedFakeClock clock;
  CKETimer timer;
  EXPECT_EQ(timer.ElapsedMs(), 0);
}

TEST(CKETimerTest, CheckWrapMovesTheZeroPoint) {
  ScopedFakeClock clock;
  CKETimer timer;
  ASSERT_TRUE(timer.Init(false));
  EXPECT_FALSE(timer.CheckWrap());
  clock->set_ns(500);
  EXPECT_TRUE(timer.CheckWrap());
  EXPECT_EQ(timer.ElapsedMs(), 0);
  EXPECT_FALSE(timer.CheckWrap());
}

TEST(CKETimerTest, WaitStopsWhenTheCounterWraps) {
  ScopedFakeClock clock;
  CKETimer timer;
  ASSERT_TRUE(timer.Init(false));
  clock->set_on_sleep([&](int64_t) { clock->set_ns(0); });
  timer.Wait(600);
  EXPECT_EQ(clock->slices(), std::vector<int64_t>{200});
}

TEST(CKETimerDeathTest, WaitBeforeInitAsserts) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  CKETimer timer;
  EXPECT_DEATH(timer.Wait(5), "Assertion failed: m_Freq, file CKETimer, line 173");
}

TEST(CKETimerTest, GlobalInstanceIsOne) { EXPECT_EQ(&global_timer(), &global_timer()); }

}  // namespace
}  // namespace crvn
