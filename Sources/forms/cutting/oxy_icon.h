// The oxy-fuel dialog's window icon: a torch nozzle with its flame, drawn
// here pixel by pixel (32 x 32).
#pragma once
#include "forms/controls/form.h"

namespace crvn::forms {

FormIcon OxyFuelIcon();

}  // namespace crvn::forms
