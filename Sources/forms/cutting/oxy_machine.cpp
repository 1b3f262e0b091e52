// Output numbers, axis scales, jog moves and the valve closing order of the
// oxy-fuel dialog.
#include "forms/cutting/oxy_machine.h"

#include <cmath>
#include <limits>

#include "forms/support/lenient_number.h"
#include "platform/clock.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

constexpr const char* kOutputsSection = "OXYCOUPAGE";
constexpr const char* kMachineSection = "Machine";

const char* const kValveKeys[kValveCount] = {"NoOutputEV1", "NoOutputEV2", "NoOutputEV3", "NoOutputEV4", "NoOutputEV5",
                                             "NoOutputEV6", "NoOutputEV7", "NoOutputEV8", "NoOutputEV9"};

// A missing key reads as "0" and so gives 0, and on failure *out keeps its old value. For example,
// "12.9" gives 12 and "-3.7" gives -3.
bool ReadOutput(const ProfileIni& ini, const char* key, int32_t* out) {
  double value = 0;
  if (!TryLenientStrToFloat(ini.ReadString(kOutputsSection, key, "0"), &value)) return false;
  value = std::trunc(value);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// NaN gives 0, and a value at or beyond either limit gives that limit.
int32_t SaturatedInt32(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

struct AxisKeys {
  const char* pulses;
  const char* screw;
  const char* length;
};
const AxisKeys kAxisKeys[3] = {
    {"XAxisPulses", "XAxisScrew", "XAxisLength"},
    {"YAxisPulses", "YAxisScrew", "YAxisLength"},
    {"ZAxisPulses", "ZAxisScrew", "ZAxisLength"},
};
// With these defaults a scale is 3200 / 5 = 640 steps per mm.
constexpr double kDefaultPulses = 3200;
constexpr double kDefaultScrew = 5;
constexpr double kDefaultLength = 300;

// The number under key: missing or not a number gives def. With
// positive_only, a value of 0 or less (or one that is not a number) also
// gives def and adds the key to *bad.
double MachineNumber(const ProfileIni& ini, const char* key, double def, bool positive_only, std::string* bad) {
  // An absent key gives def with no warning, even when the key is positive_only.
  if (!ini.ValueExists(kMachineSection, key)) return def;
  double value = 0;
  const bool number = TryLenientStrToFloat(ini.ReadString(kMachineSection, key, std::string()), &value);
  if (number && (!positive_only || value > 0)) return value;
  // Only positive_only keys are reported. A length that is not a number quietly takes its default,
  // and a length of 0 or less is returned as read.
  if (positive_only) {
    // Keys are joined with ", ", for example "XAxisPulses, YAxisScrew".
    if (!bad->empty()) *bad += ", ";
    *bad += key;
  }
  return def;
}

}  // namespace

OxyOutputs ReadOxyOutputs(const ProfileIni& ini, std::optional<CuttingMessage>* message) {
  OxyOutputs outputs;
  bool ok = ReadOutput(ini, "NoOutputBougie", &outputs.igniter);
  // The loop stops at the first failing key, so the valves after it keep the 0 from OxyOutputs.
  for (int i = 0; ok && i < kValveCount; ++i) ok = ReadOutput(ini, kValveKeys[i], &outputs.valve[i]);
  if (!ok) {
    *message = CuttingMessage{"Erreur de lecture fichier CRVN2.INI (section [OxyCuttingCondition])", "Erreur",
                              platform::kMbOk | platform::kMbIconError};
  }
  return outputs;
}

MachineScales ReadMachineScales(const ProfileIni& ini, std::optional<CuttingMessage>* warning) {
  MachineScales scales;
  std::string bad;
  double pulses[3], screw[3];
  // All pulses and pitches are read before any length, so the warning lists them in axis order.
  for (int a = 0; a < 3; ++a) {
    pulses[a] = MachineNumber(ini, kAxisKeys[a].pulses, kDefaultPulses, true, &bad);
    screw[a] = MachineNumber(ini, kAxisKeys[a].screw, kDefaultScrew, true, &bad);
  }
  for (int a = 0; a < 3; ++a) {
    // Each operand is either above 0 or its default, so the quotient is positive. For example,
    // 3200 / 5 gives 640.
    scales.axis[a].steps_per_mm = static_cast<float>(pulses[a] / screw[a]);
    scales.axis[a].length_mm = static_cast<float>(MachineNumber(ini, kAxisKeys[a].length, kDefaultLength, false, &bad));
  }
  if (!bad.empty()) {
    *warning = CuttingMessage{"Valeurs invalides dans le fichier TARVEN.CNC (section [Machine]) : " + bad +
                                  ".\nLes valeurs par défaut sont utilisées.",
                              "Attention", platform::kMbOk | platform::kMbIconWarning};
  }
  return scales;
}

JogMove JogMoveOf(JogButton button, int xy_speed, int z_speed, const MachineScales& scales) {
  int axis = 0;
  bool far_end = false;
  switch (button) {
    case JogButton::kXPlus: axis = 0, far_end = true; break;
    case JogButton::kXMinus: axis = 0, far_end = false; break;
    case JogButton::kYPlus: axis = 1, far_end = true; break;
    case JogButton::kYMinus: axis = 1, far_end = false; break;
    case JogButton::kZUp: axis = 2, far_end = false; break;
    case JogButton::kZDown: axis = 2, far_end = true; break;
  }
  const AxisScale& s = scales.axis[axis];
  const int speed = axis == 2 ? z_speed : xy_speed;
  // The mask is 1, 2 or 4 for X, Y or Z. For example, speed 10 at 640 steps/mm gives 6400 steps/s.
  // The target starts all 0, and a minus or Z-up move keeps 0 as its goal.
  JogMove move{1 << axis, SaturatedInt32(static_cast<double>(speed) * static_cast<double>(s.steps_per_mm)), {}};
  if (far_end) {
    // For example, a length of 300 at 640 steps/mm gives 192000 steps.
    move.target[axis] = SaturatedInt32(static_cast<double>(s.length_mm) * static_cast<double>(s.steps_per_mm));
  }
  return move;
}

void CloseAllValves(const ValveActions& actions) {
  constexpr int kAcetylene = kValveCount - 1;
  // This is read before unchecking, so the wait happens only when the acetylene was open.
  const bool acetylene_open = actions.is_checked(kAcetylene);
  actions.uncheck(kAcetylene);
  // The off command is sent after the uncheck as well, so it goes out even when the box was
  // already clear and its handler did not fire.
  actions.switch_off(kAcetylene);
  // The acetylene must be out before the oxygen stops.
  if (acetylene_open) platform::sleep_ms(kAcetyleneCloseWaitMs);
  for (int i = 0; i < kAcetylene; ++i) {
    actions.uncheck(i);
    actions.switch_off(i);
  }
}

}  // namespace crvn::forms
