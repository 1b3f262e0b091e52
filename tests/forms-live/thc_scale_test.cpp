// The THC window's arc filter, its conversions between raw values, volts
// and bar positions, its scale choice and its [PLASMA] settings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "forms/thc/arc_filter.h"
#include "forms/thc/thc_scale.h"
#include "forms/thc/thc_settings.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

// The default settings with the target from the PC: 0 to 350 V over 0 to
// 1023 DAC points.
ThcScale PcDefaultScale() { return ThcScale{0.0f, 350.0f, 0, 1023}; }

TEST(ArcFilter, StepFromZeroToThousandOvershootsThenSettles) {
  const int expected[] = {6, 50, 181, 412, 680, 892, 1002, 1028, 1016, 1001, 995, 996, 999, 1000, 1000};
  ArcFilter f;
  for (int want : expected) EXPECT_EQ(static_cast<int>(f.Step(1000)), want);
}

TEST(ArcFilter, ConstantInputSettlesAtItsValue) {
  for (uint32_t v : {1u, 511u, 1023u, 65535u}) {
    ArcFilter f;
    float y = 0;
    for (int i = 0; i < 60; ++i) y = f.Step(v);
    EXPECT_NEAR(y, static_cast<float>(v), 0.01f * v) << v;
  }
}

TEST(ThcScale, ConversionsOnTheDefaultPcScale) {
  const ThcScale s = PcDefaultScale();
  struct Row {
    int32_t raw;
    int32_t position;  // VoltsToPosition(RawToVolts(raw))
    int32_t sent;      // VoltsToDac(PositionToVolts(position))
  };
  // A target read from the board and written back is the value read.
  const Row rows[] = {{0, 0, 0}, {500, 4887, 500}, {1023, 9999, 1023}, {1, 9, 1}, {2000, 9999, 1023}};
  for (const Row& r : rows) {
    const int32_t position = VoltsToPosition(RawToVolts(r.raw, s), s);
    EXPECT_EQ(position, r.position) << r.raw;
    EXPECT_EQ(VoltsToDac(PositionToVolts(position, s), s), r.sent) << r.raw;
  }
  EXPECT_FLOAT_EQ(PositionToVolts(10000, s), 350.0f);
  EXPECT_EQ(VoltsToDac(-5.0f, s), 0);
  EXPECT_EQ(TickFrequency(s), 3500);
  EXPECT_EQ(PageSize(s), 2);
}

TEST(ThcScale, RawMinIsNeitherSubtractedNorAdded) {
  const ThcScale s{100.0f, 200.0f, 100, 300};  // k = 0.5 V per point
  EXPECT_FLOAT_EQ(RawToVolts(0, s), 100.0f);    // raw 0 is the lower end
  EXPECT_FLOAT_EQ(RawToVolts(100, s), 150.0f);  // not 100 V at RawMin
  EXPECT_EQ(VoltsToDac(150.0f, s), 100);        // 50 V x 2 points: RawMin not added
  EXPECT_EQ(VoltsToDac(101.0f, s), 100);        // 2 points, limited to RawMin
}

TEST(ThcScale, BandAroundTargetIsFivePercentOfTheScale) {
  const ThcBand b = BandAround(145.0f, PcDefaultScale());
  EXPECT_EQ(b.Level1, 36);
  EXPECT_EQ(b.Level2, 46);
}

TEST(ThcScale, EmptyScalesGiveZeroAndNoNaN) {
  const ThcScale cases[] = {
      {0.0f, 0.0f, 0, 0},         // no settings file: all eight 0
      {0.0f, 350.0f, 512, 512},   // equal raw ends
      {120.0f, 120.0f, 0, 1023},  // equal voltage ends
      {-3e38f, 3e38f, 0, 1023},   // a width beyond the float range
  };
  for (const ThcScale& s : cases) {
    EXPECT_TRUE(s.Empty());
    for (int32_t raw : {0, 500, 1023}) {
      const float v = RawToVolts(raw, s);
      EXPECT_FALSE(std::isnan(v));
      EXPECT_EQ(v, s.VoltMin);
    }
    EXPECT_EQ(VoltsToDac(PositionToVolts(5000, s), s), s.RawMin);
    EXPECT_FALSE(std::isnan(PositionToVolts(5000, s)));
    if (s.VoltMax == s.VoltMin) {
      EXPECT_EQ(VoltsToPosition(s.VoltMin, s), 0);
      EXPECT_EQ(TickFrequency(s), 0);
      EXPECT_EQ(PageSize(s), 0);
      const ThcBand b = BandAround(s.VoltMin, s);
      EXPECT_EQ(b.Level1, 0);
      EXPECT_EQ(b.Level2, 0);
    }
  }
  EXPECT_FALSE(PcDefaultScale().Empty());
}

TEST(ThcSources, ParametersPickMasksAndScale) {
  ThcSettings set;
  set.THCSourceMini = 10.9f, set.THCSourceMaxi = 1000.7f, set.ArcVoltageMini = 50, set.ArcVoltageMaxi = 250;
  set.DAC_FOR_MIN_ARC_VOLTAGE = 0, set.DAC_FOR_MAX_ARC_VOLTAGE = 1023, set.MINI_VOLTAGE = 0, set.MAXI_VOLTAGE = 350;

  ThcSources src;
  ApplySourceParameters(2, 1, &src);
  EXPECT_EQ(src.SourceMask, 0x400u);
  EXPECT_EQ(src.MeasureMask, 0x200u);
  EXPECT_FALSE(src.TargetFromPc());
  const ThcScale analog = ChooseScale(set, src.TargetSource);
  EXPECT_EQ(analog.VoltMin, 50.0f);
  EXPECT_EQ(analog.VoltMax, 250.0f);
  EXPECT_EQ(analog.RawMin, 10);
  EXPECT_EQ(analog.RawMax, 1000);

  ApplySourceParameters(0, 7, &src);  // an input outside 1 to 4 keeps the mask
  EXPECT_TRUE(src.TargetFromPc());
  EXPECT_EQ(src.MeasureMask, 0x200u);
  EXPECT_EQ(src.SourceMask, 0x400u);
  const ThcScale pc = ChooseScale(set, 0);
  EXPECT_EQ(pc.VoltMax, 350.0f);
  EXPECT_EQ(pc.RawMax, 1023);

  EXPECT_EQ(AnalogInputMask(4, 0), 0x1000u);
  EXPECT_EQ(AnalogInputMask(0, 0x800), 0x800u);
}

class ThcSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_host_folder_for_tests(dir_.path()); }
  void TearDown() override { platform::set_host_folder_for_tests(""); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_.file(name)) << text; }
  testing::TempDir dir_;
};

TEST_F(ThcSettingsFile, MissingFileLeavesAllZero) {
  const ThcSettings s = ReadThcSettings(HostFileCaseBlind(kThcSettingsFile));
  EXPECT_EQ(s.ArcVoltageMaxi, 0.0f);
  EXPECT_EQ(s.DAC_FOR_MAX_ARC_VOLTAGE, 0.0f);
  EXPECT_EQ(s.MAXI_VOLTAGE, 0.0f);
  EXPECT_TRUE(ChooseScale(s, 0).Empty());
}

TEST_F(ThcSettingsFile, KeysTakeDefaultsWhenMissingOrNotNumbers) {
  Write("crvn2.INI",
        "[Other]\nMAXI_VOLTAGE=1\n"
        "[plasma]\nmaxi_voltage = 300,5 ; volts\nArcVoltageMaxi=12x\nDAC_FOR_MAX_ARC_VOLTAGE=\nArcVoltageMini=1e3\n");
  const ThcSettings s = ReadThcSettings(HostFileCaseBlind(kThcSettingsFile));
  EXPECT_FLOAT_EQ(s.MAXI_VOLTAGE, 300.5f);
  EXPECT_EQ(s.ArcVoltageMaxi, 350.0f);          // not a number: its default
  EXPECT_EQ(s.DAC_FOR_MAX_ARC_VOLTAGE, 0.0f);   // empty text reads as 0
  EXPECT_EQ(s.ArcVoltageMini, 1000.0f);
  EXPECT_EQ(s.THCSourceMaxi, 1023.0f);          // missing: defaults
  EXPECT_EQ(s.MINI_VOLTAGE, 0.0f);
}

}  // namespace
}  // namespace crvn::forms
