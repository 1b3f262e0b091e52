// TTHCStatusDlg: its window, components and messages.
#include "forms/thc/thc_status_dlg.h"

namespace crvn::forms {

TTHCStatusDlg::TTHCStatusDlg() : Form("TTHCStatusDlg", "THCStatusDlg") {
  SetCaption("Contrôle THC");
  SetBounds(1, 0, 287, 101);
  SetBorderStyle(BorderStyle::None);
  SetStayOnTop(true);
}

void TTHCStatusDlg::Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) {
  if (msg == WM_SHOWTHCSTATUS) {
    WMShowTHCStatus();
  } else if (msg == WM_HIDETHCSTATUS) {
    WMHideTHCStatus();
  } else {
    Form::Dispatch(msg, wparam, lparam);
  }
}

void TTHCStatusDlg::WMShowTHCStatus() {
  if (!Visible()) Show();
}

void TTHCStatusDlg::WMHideTHCStatus() {
  if (Visible()) Hide();
}

}  // namespace crvn::forms
