// Valves, igniter and jogs of the oxy-fuel dialog's manual panel.
#include "forms/cutting/manual_panel.h"

#include "forms/board_api.h"

namespace crvn::forms {

void ManualPanel::SetValve(int valve, bool on) const {
  // Indices outside 0..kValveCount-1 are ignored; a valid one selects its output from outputs_.
  if (valve < 0 || valve >= kValveCount) return;
  (void)board().SetOutput(outputs_.valve[valve], on ? 1 : 0);
}

void ManualPanel::IgniterDown() {
  igniting_ = true;
  (void)board().SetOutput(outputs_.igniter, 1);
}

void ManualPanel::IgniterUp() {
  igniting_ = false;
  (void)board().SetOutput(outputs_.igniter, 0);
}

void ManualPanel::JogDown(JogButton button, int xy_speed, int z_speed) {
  const JogMove m = JogMoveOf(button, xy_speed, z_speed, scales_);
  // Set whatever the board returns, so ReleaseLost still sends the stop.
  jogging_ = true;
  (void)board().MoveProfileAbsBuf(m.mask, m.speed, m.target[0], m.target[1], m.target[2], m.target[3], m.target[4],
                                  nullptr);
}

void ManualPanel::JogUp() {
  jogging_ = false;
  (void)board().SlowStopAllAndClear();
}

// Each stop is sent only while its flag is set, and the flag is then cleared, so a second call
// sends nothing.
void ManualPanel::ReleaseLost() {
  if (jogging_) JogUp();
  if (igniting_) IgniterUp();
}

}  // namespace crvn::forms
