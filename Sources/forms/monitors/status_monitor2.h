// The second kind of status monitor: the first kind's panels plus the
// board's status bits and a memo that receives the trace lines.
#pragma once
#include "forms/monitors/status_monitor.h"

namespace crvn::forms {

class TStatusMonitor1 : public TStatusMonitor {
 public:
  TStatusMonitor1();
};

}  // namespace crvn::forms
