// TStatusMonitor: its window and components.
#include "forms/monitors/status_monitor.h"

namespace crvn::forms {

TStatusMonitor::TStatusMonitor() : TStatusMonitor("TStatusMonitor", "StatusMonitor") {
  SetCaption("CRVN Status");
  SetBounds(0, 0, 160, 595);
}

TStatusMonitor::TStatusMonitor(std::string class_name, std::string name)
    : Form(std::move(class_name), std::move(name)) {}

}  // namespace crvn::forms
