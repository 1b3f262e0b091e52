// The oxy-fuel panel's outputs, machine scales, jog moves and the order in
// which all valves close, with the acetylene wait on the virtual clock.
#include <gtest/gtest.h>

#include "cutting_test_support.h"
#include "fake_clock.h"
#include "forms/cutting/host_files.h"
#include "forms/cutting/oxy_machine.h"

namespace crvn::forms {
namespace {

using testing::WriteBytes;

// With no CRVN2.INI the outputs keep their defaults and no message is set. In the written file,
// "2,0" reads as 2 and "12.9" as 12. The first value that is not a number ("x" for EV4) leaves
// that output at 0, stops the reading, and raises the read-error message.
TEST(OxyOutputs, NumbersAreCutTowardZeroAndABadValueEndsTheReading) {
  testing::ScopedHostFolder host;
  std::optional<CuttingMessage> message;
  // This first read happens before anything is written into the fresh host folder, so it shows the
  // behaviour of a missing file.
  OxyOutputs o = ReadOxyOutputs(ProfileIni(CuttingSettingsPath()), &message);
  EXPECT_FALSE(message.has_value());
  EXPECT_EQ(o.igniter, 0);

  WriteBytes(host.file("CRVN2.INI"),
             "[OXYCOUPAGE]\nNoOutputBougie=9\nNoOutputEV1=1\nNoOutputEV2=2,0\nNoOutputEV3=12.9\n"
             "NoOutputEV4=x\nNoOutputEV5=5\n");
  o = ReadOxyOutputs(ProfileIni(CuttingSettingsPath()), &message);
  EXPECT_EQ(o.igniter, 9);
  EXPECT_EQ(o.valve[0], 1);
  EXPECT_EQ(o.valve[1], 2);
  EXPECT_EQ(o.valve[2], 12);
  EXPECT_EQ(o.valve[3], 0);
  // EV5 holds a valid "5" in the file, yet it stays 0.
  EXPECT_EQ(o.valve[4], 0);  // after the bad value nothing more is read
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->text, "Erreur de lecture fichier CRVN2.INI (section [OxyCuttingCondition])");
  EXPECT_EQ(message->caption, "Erreur");

  // Clearing the message first means the check below can only pass if this read sets it.
  message.reset();
  // 1e12 does not fit a 32-bit output number, so it counts as a bad value.
  WriteBytes(host.file("CRVN2.INI"), "[OXYCOUPAGE]\nNoOutputEV1=1e12\n");
  ReadOxyOutputs(ProfileIni(CuttingSettingsPath()), &message);
  EXPECT_TRUE(message.has_value());
}

// Each call opens its own ScopedHostFolder, so no machine file carries over between calls. An
// empty string writes no TARVEN.CNC at all, which gives the default scales.
MachineScales Scales(const std::string& machine_file, std::optional<CuttingMessage>* warning) {
  testing::ScopedHostFolder host;
  if (!machine_file.empty()) WriteBytes(host.file("TARVEN.CNC"), machine_file);
  return ReadMachineScales(ProfileIni(MachineFilePath()), warning);
}

// Defaults are 640 steps/mm and a 300 mm length per axis. A plus move (or Z down) targets 300 *
// 640 = 192000 steps, while a minus move (or Z up) targets 0. Speed is steps/mm times the XY
// argument for X and Y (640 * 10 = 6400) and times the Z argument for Z (640 * 5 = 3200). The mask
// bit is 1, 2 or 4 per axis.
TEST(MachineScales, JogMovesFromTheMachineFile) {
  std::optional<CuttingMessage> warning;
  const MachineScales defaults = Scales("", &warning);
  EXPECT_FALSE(warning.has_value());
  struct Case {
    JogButton button;
    int32_t mask, speed;
    std::array<int32_t, 5> target;
  };
  const Case cases[] = {
      {JogButton::kXPlus, 1, 6400, {192000, 0, 0, 0, 0}}, {JogButton::kXMinus, 1, 6400, {0, 0, 0, 0, 0}},
      {JogButton::kYPlus, 2, 6400, {0, 192000, 0, 0, 0}}, {JogButton::kYMinus, 2, 6400, {0, 0, 0, 0, 0}},
      {JogButton::kZUp, 4, 3200, {0, 0, 0, 0, 0}},        {JogButton::kZDown, 4, 3200, {0, 0, 192000, 0, 0}},
  };
  for (const Case& c : cases) {
    const JogMove m = JogMoveOf(c.button, 10, 5, defaults);
    EXPECT_EQ(m.mask, c.mask);
    EXPECT_EQ(m.speed, c.speed);
    EXPECT_EQ(m.target, c.target);
  }
  // 4000 pulses over a 4 mm pitch gives 1000 steps/mm, so X+ at speed 1 gives 1000 and targets 300
  // * 1000 = 300000. "80,5" gives Z 80.5 * 640 = 51520.
  const MachineScales x4000 = Scales("[Machine]\nXAxisPulses=4000\nXAxisScrew=4\nZAxisLength=80,5\n", &warning);
  EXPECT_FALSE(warning.has_value());
  const JogMove m = JogMoveOf(JogButton::kXPlus, 1, 1, x4000);
  EXPECT_EQ(m.speed, 1000);
  EXPECT_EQ(m.target[0], 300000);
  EXPECT_EQ(JogMoveOf(JogButton::kZDown, 1, 1, x4000).target[2], 51520);
}

// A zero pitch, negative pulses or a non-number pitch each fall back to 640 steps/mm. All three
// keys are named, in axis order, in a single warning. A bad length falls back without any warning.
TEST(MachineScales, PitchOrPulsesNotAboveZeroTakeTheDefaultWithOneWarning) {
  std::optional<CuttingMessage> warning;
  const MachineScales s =
      Scales("[Machine]\nXAxisScrew=0\nYAxisPulses=-3200\nZAxisScrew=abc\nXAxisLength=x\nYAxisLength=1e300\n", &warning);
  // All three axes end at 640 even though each one had only one bad key.
  for (const AxisScale& a : s.axis) EXPECT_EQ(a.steps_per_mm, 640.0f);
  EXPECT_EQ(s.axis[0].length_mm, 300.0f);  // not a number: the default, silently
  ASSERT_TRUE(warning.has_value());
  EXPECT_NE(warning->text.find("XAxisScrew, YAxisPulses, ZAxisScrew"), std::string::npos) << warning->text;
  EXPECT_EQ(warning->text.find("XAxisLength"), std::string::npos);
  // A length beyond any travel saturates instead of overflowing.
  EXPECT_EQ(JogMoveOf(JogButton::kYPlus, 100, 1, s).target[1], INT32_MAX);
}

// The loop runs once with the acetylene valve (EV9, index 8) open and once with it closed. EV3 is
// open in both runs.
TEST(CloseAllValves, AcetyleneFirstThenTwoSecondsThenTheOthers) {
  for (bool acetylene_open : {true, false}) {
    SCOPED_TRACE(acetylene_open);
    testing::ScopedFakeClock clock;
    std::array<bool, kValveCount> boxes{};
    boxes[8] = acetylene_open;
    boxes[2] = true;
    std::vector<std::string> log;
    // Sleeps on the fake clock go into the same log, so the 2000 ms wait is checked in order
    // against the valve actions and takes no real time.
    clock->set_on_sleep([&](int64_t ms) { log.push_back("wait " + std::to_string(ms)); });
    // The three callbacks are: is the valve's box ticked; the handler, which acts only on a ticked
    // box and clears it; and the output switch-off, which is logged for every valve.
    const ValveActions actions{
        [&](int i) { return boxes[i]; },
        [&](int i) {
          if (!boxes[i]) return;
          boxes[i] = false;
          log.push_back("handler EV" + std::to_string(i + 1) + " off");
        },
        [&](int i) { log.push_back("EV" + std::to_string(i + 1) + " off"); },
    };
    CloseAllValves(actions);
    std::vector<std::string> expected;
    // EV9's handler runs and the two-second wait happens only when EV9 was open, but its output is
    // switched off either way. EV1 to EV8 then follow in order, and only EV3, the one box ticked,
    // gets a handler call.
    if (acetylene_open) expected.push_back("handler EV9 off");
    expected.push_back("EV9 off");
    if (acetylene_open) expected.push_back("wait 2000");
    for (int i = 1; i <= 8; ++i) {
      if (i == 3) expected.push_back("handler EV3 off");
      expected.push_back("EV" + std::to_string(i) + " off");
    }
    EXPECT_EQ(log, expected);
    // Every box ends up cleared, EV9 included.
    for (bool b : boxes) EXPECT_FALSE(b);
  }
}

}  // namespace
}  // namespace crvn::forms
