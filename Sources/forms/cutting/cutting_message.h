// Shows a cutting dialog's message box through the UI port (which takes the
// library's 8-bit texts) and returns the button chosen.
#pragma once
#include <cstdint>

#include "forms/cutting/cutting_checks.h"

namespace crvn::forms {

int32_t ShowCuttingMessage(const CuttingMessage& message);

}  // namespace crvn::forms
