// TStatusMonitor1: its window and components.
#include "forms/monitors/status_monitor2.h"

namespace crvn::forms {

TStatusMonitor1::TStatusMonitor1() : TStatusMonitor("TStatusMonitor1", "StatusMonitor1") {
  SetCaption("StatusMonitor2");
  SetBounds(453, 288, 586, 713);
}

}  // namespace crvn::forms
