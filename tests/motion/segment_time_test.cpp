// The segment-time estimate on its own (wide differences that overflow 64
// bits, the unsigned speed, the skipped first segment, stored coordinates)
// and the look-ahead setting read by the library's start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "command_fixture.h"
#include "core/motion/axis_offsets.h"
#include "core/runtime/lifecycle_hooks.h"
#include "core/motion/lookahead.h"
#include "core/runtime/startup.h"
#include "crvn2/motion.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace crvn::testing {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class SegmentTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_motion_state(); }
  void TearDown() override { reset_motion_state(); }
};

TEST_F(SegmentTimeTest, FiveFullRangeDifferencesDoNotOverflow) {
  const int32_t top[5] = {kMax, kMax, kMax, kMax, kMax};
  const int32_t bottom[5] = {kMin, kMin, kMin, kMin, kMin};
  const double full = 4294967295.0;  // kMax - kMin
  // From the stored 0 to kMax, then across the whole range: the sum of
  // squares is about 9.2e19, beyond 64 bits.
  EXPECT_NEAR(SegmentTime(0x1F, top, 1, false), std::sqrt(5.0) * kMax, 1e-3);
  EXPECT_NEAR(SegmentTime(0x1F, bottom, 1, false), std::sqrt(5.0) * full, 1e-3);
  EXPECT_NEAR(SegmentTime(0x1F, top, 1, false), std::sqrt(5.0) * full, 1e-3);
  // Relative: five distances of -2^31.
  EXPECT_NEAR(SegmentTime(0x1F, bottom, 1, true), std::sqrt(5.0) * 2147483648.0, 1e-3);
}

TEST_F(SegmentTimeTest, EstimateTable) {
  struct Row {
    const char* name;
    uint32_t mask;
    int32_t v[5];
    uint32_t speed;
    bool relative;
    double expected;
  };
  const Row rows[] = {
      {"3-4-5 triangle", 0x03, {3000, 4000, 0, 0, 0}, 1000, true, 5.0},
      {"axes outside the mask do not count", 0x01, {3000, 4000, 0, 0, 0}, 1000, true, 3.0},
      {"speed 0", 0x03, {3000, 4000, 0, 0, 0}, 0, true, 0.0},
      {"no distance", 0x1F, {0, 0, 0, 0, 0}, 10, true, 0.0},
      {"speed is unsigned", 0x01, {-2147483647 - 1, 0, 0, 0, 0}, 0x80000000u, true, 1.0},
      {"absolute from the stored 0", 0x02, {0, 600, 0, 0, 0}, 100, false, 6.0},
      {"absolute from the stored 600", 0x02, {0, 0, 0, 0, 0}, 100, false, 6.0},
      {"absolute, only the masked X counts, from its stored 0", 0x01, {500, 0, 0, 0, 0}, 100, false, 5.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_DOUBLE_EQ(SegmentTime(r.mask, r.v, r.speed, r.relative), r.expected);
  }
}

// The root and the quotient are taken in double precision, each rounded on
// its own: a wider intermediate rounds some quotients to the neighbouring
// double (these three do), which can move the accumulated time across the
// threshold.
TEST_F(SegmentTimeTest, RootAndQuotientAreRoundedAsDoubles) {
  struct Row {
    int32_t dx, dy;
    uint32_t speed;
  };
  const Row rows[] = {{11528, -67538, 4931}, {75246, 31384, 1410}, {28628, 90665, 1849}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.speed);
    const int32_t d[5] = {r.dx, r.dy, 0, 0, 0};
    const double sum = double(r.dx) * r.dx + double(r.dy) * r.dy;  // exact: below 2^53
    EXPECT_EQ(SegmentTime(0x03, d, r.speed, true), std::sqrt(sum) / double(r.speed));
  }
}

TEST_F(SegmentTimeTest, FirstSegmentAfterAFreezeCountsZeroButStoresItsCoordinates) {
  Connected = 0;
  EXPECT_EQ(_CRVN_FreezeBuf(), 0);  // no board: the flags change all the same
  const int32_t a[5] = {1000, 0, 0, 0, 0};
  const int32_t b[5] = {4000, 0, 0, 0, 0};
  EXPECT_EQ(SegmentTime(0x01, a, 1000, false), 0.0);
  EXPECT_EQ(SegmentTime(0x01, b, 1000, false), 3.0);
}

class LookAheadSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_dir();
    LifecycleHooks& h = lifecycle_hooks();
    h = default_lifecycle_hooks();
    h.start_scripts = nullptr;
    h.set_verbose_mode = nullptr;
    platform::set_host_folder_for_tests(dir_.path());
    platform::set_ui(&ui_);
  }
  void TearDown() override {
    shutdown();
    lifecycle_hooks() = default_lifecycle_hooks();
    platform::set_host_folder_for_tests("");
    platform::set_ui(nullptr);
    reset_motion_state();
  }
  TempDir dir_;
  platform::RecordingUi ui_;
};

TEST_F(LookAheadSettingTest, StartUpResetsTheMotionStateAndReadsLookaheadtime) {
  std::ofstream(dir_.file("CRVN2Debug.ini"), std::ios::binary) << "[DllControl]\nLookaheadtime=0.5\n";
  set_lookahead_time(7.0f);
  Frozen = 1;
  SetOffset(1, 2, 3, 4, 5);
  ASSERT_EQ(startup(), 1);
  EXPECT_FLOAT_EQ(lookahead_time(), 0.5f);
  EXPECT_EQ(Frozen.load(), 0);
  EXPECT_EQ(AxisOffsets[4].load(), 0);
}

TEST_F(LookAheadSettingTest, WithoutTheFileTheThresholdIsTwo) {
  set_lookahead_time(7.0f);
  ASSERT_EQ(startup(), 1);
  EXPECT_FLOAT_EQ(lookahead_time(), 2.0f);
}

}  // namespace
}  // namespace crvn::testing
