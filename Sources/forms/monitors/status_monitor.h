// The first kind of status monitor: the board's outputs, inputs, analog
// inputs and the script's status text, refreshed by the monitor's polling
// thread.
#pragma once
#include <string>

#include "forms/controls/form.h"

namespace crvn::forms {

class TStatusMonitor : public Form {
 public:
  TStatusMonitor();

 protected:
  // For the second kind, which is built on this one.
  TStatusMonitor(std::string class_name, std::string name);
};

}  // namespace crvn::forms
