// The board side of the oxy-fuel dialog's manual panel: valves and igniter
// through _CRVN_SetOutput, jogs through _CRVN_MoveProfileAbsBuf and their
// stop through _CRVN_SlowStopAllAndClear, all through forms::board() and
// with their results ignored. A jog or the igniter held when the button can
// no longer see its release (the mouse capture is lost, the window is
// deactivated, hidden or closed) is stopped then, so the torch never keeps
// moving or igniting without a hand on the button.
#pragma once
#include <cstdint>

#include "forms/cutting/oxy_machine.h"

namespace crvn::forms {

class ManualPanel {
 public:
  ManualPanel(const OxyOutputs& outputs, const MachineScales& scales) : outputs_(outputs), scales_(scales) {}

  const OxyOutputs& outputs() const { return outputs_; }
  const MachineScales& scales() const { return scales_; }

  // Valve 0..8 (EV1..EV9) on or off.
  void SetValve(int valve, bool on) const;
  // The valve's off command, as "Arrêt toutes Valves" sends it after the box.
  void SwitchValveOff(int valve) const { SetValve(valve, false); }

  // A mouse button went down on the igniter: its output on.
  void IgniterDown();
  // The release: its output off.
  void IgniterUp();

  // A mouse button went down on a jog button: the move towards its end.
  void JogDown(JogButton button, int xy_speed, int z_speed);
  // The release of a button pressed on a jog button: slow stop of all axes
  // with the buffer cleared.
  void JogUp();

  // The window lost the mouse capture, was deactivated, hidden or closed:
  // a held jog stops and a held igniter goes off, once.
  void ReleaseLost();

  bool jogging() const { return jogging_; }
  bool igniting() const { return igniting_; }

 private:
  OxyOutputs outputs_;
  MachineScales scales_;
  bool jogging_ = false;
  bool igniting_ = false;
};

}  // namespace crvn::forms
