// What the oxy-fuel dialog's manual panel needs besides its window: the
// output numbers of the igniter and the nine valves (section [OXYCOUPAGE]
// of "CRVN2.INI"), the axis scales of the host's machine file "TARVEN.CNC"
// (section [Machine]), the jog move of each jog button, and the order in
// which "Arrêt toutes Valves" closes the valves.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "forms/cutting/cutting_checks.h"
#include "forms/support/profile_ini.h"

namespace crvn::forms {

constexpr int kValveCount = 9;  // EV1..EV9; EV9 is the acetylene

struct OxyOutputs {
  int32_t igniter = 0;                    // NoOutputBougie
  std::array<int32_t, kValveCount> valve{};  // NoOutputEV1..NoOutputEV9
};
// Reads NoOutputBougie, then NoOutputEV1..9: each text (default "0") under
// LenientStrToFloat, truncated toward zero. A value that is not a number,
// or lies outside the 32-bit range, ends the reading there (the outputs not
// yet read stay 0) and *message holds the reading error.
OxyOutputs ReadOxyOutputs(const ProfileIni& ini, std::optional<CuttingMessage>* message);

// One axis scale of the machine file.
struct AxisScale {
  float steps_per_mm = 640.0f;  // pulses / screw pitch
  float length_mm = 300.0f;
};
struct MachineScales {
  std::array<AxisScale, 3> axis;  // X, Y, Z
};
// Reads the nine keys of [Machine] (numbers lenient; a missing key or one
// that is not a number takes its default: 3200 pulses, pitch 5, length
// 300). A pulse count or pitch of 0 or less, or not a number, also takes
// its default, and *warning then names those keys in one message.
MachineScales ReadMachineScales(const ProfileIni& ini, std::optional<CuttingMessage>* warning);

enum class JogButton { kXPlus, kXMinus, kYPlus, kYMinus, kZUp, kZDown };
struct JogMove {
  int32_t mask;   // AxisMask: 1 X, 2 Y, 4 Z
  int32_t speed;  // steps per second
  std::array<int32_t, 5> target;  // X, Y, Z, A, B in steps; only the moving axis is not 0
};
// The move of a jog button at the XY and Z track-bar speeds (mm/s): the
// speed and the far-end target in steps, each product formed in floating
// point and cut toward zero (saturated to the 32-bit range).
JogMove JogMoveOf(JogButton button, int xy_speed, int z_speed, const MachineScales& scales);

// Closes every valve: EV9 first (unchecked, then switched off once more,
// then a 2000 ms wait on the platform clock when it had been checked), then
// EV1..EV8 in order, each unchecked and switched off. Valves are 0..8.
// uncheck(i) unchecks a box, whose own handler switches its output off when
// it changes; switch_off(i) sends the off command.
struct ValveActions {
  std::function<bool(int)> is_checked;
  std::function<void(int)> uncheck;
  std::function<void(int)> switch_off;
};
void CloseAllValves(const ValveActions& actions);
constexpr int64_t kAcetyleneCloseWaitMs = 2000;

}  // namespace crvn::forms
