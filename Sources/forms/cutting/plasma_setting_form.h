// TPlasmaSettingForm "Kelmo Conditions de coupe": the plasma cutting-
// condition dialog. Opened modally once per call of _CRVN_PlasmaSettingDlg
// or of the script function PlasmaSettingDlg; after OK its controls hold
// the cutting conditions those callers hand out.
#pragma once
#include "forms/cutting/cutting_form.h"

namespace crvn::forms {

class TPlasmaSettingForm : public CuttingForm {
 public:
  // Builds the controls and runs the opening steps.
  TPlasmaSettingForm();

  void ControlePosteClick() { ApplyVisibility(); }

  NumberEdit* TPercage = nullptr;  // pierce time, s
  Label* LabelmmHTransfert = nullptr;

 protected:
  // The arc-voltage rule and the transfer-height rule.
  void ApplyVisibility() override;
};

}  // namespace crvn::forms
