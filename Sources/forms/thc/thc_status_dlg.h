// The THC status window: the arc-voltage target and the measured arc
// voltage during plasma cutting. It exists, hidden, from the library's
// load; scripts show and hide it with its two window messages.
#pragma once
#include <cstdint>

#include "forms/controls/form.h"

namespace crvn::forms {

constexpr uint32_t WM_SHOWTHCSTATUS = 1025;
constexpr uint32_t WM_HIDETHCSTATUS = 1026;

class TTHCStatusDlg : public Form {
 public:
  TTHCStatusDlg();

  // WM_SHOWTHCSTATUS runs WMShowTHCStatus, WM_HIDETHCSTATUS WMHideTHCStatus.
  void Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) override;
  // Prepares and shows the window; nothing while it is visible.
  void WMShowTHCStatus();
  // Hides the window when it is visible.
  void WMHideTHCStatus();
};

}  // namespace crvn::forms
