// The dialogs the exports and the scripts open, each run on the UI thread
// while the caller waits.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui_port.h"

namespace crvn::forms {

// Creates the cutting dialog of kind, shows it modally, copies its controls
// into *controls (when not null) if it closed with OK, destroys it, and
// returns its modal result (kIdCancel when the UI thread has stopped).
int32_t RunCuttingDialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* controls);
// Creates the parameter card once (first tab active), sets its four
// settings, reads all parameters and shows it.
void OpenParameterCard(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                       const std::string& file_name);

}  // namespace crvn::forms
