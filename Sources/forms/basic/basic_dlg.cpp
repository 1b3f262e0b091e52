// TBasicDlg: its window and components.
#include "forms/basic/basic_dlg.h"

namespace crvn::forms {

TBasicDlg::TBasicDlg() : Form("TBasicDlg", "BasicDlg") {
  SetCaption("Corvane Basic controller");
  SetBounds(652, 220, 830, 583);
}

}  // namespace crvn::forms
