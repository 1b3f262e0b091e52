// The oxy-fuel cutting-condition dialog: the material, the cutting
// conditions and the manual valve control, shown modally before an
// oxy-fuel cut.
#pragma once
#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"

namespace crvn::forms {

class TOxySettingForm : public Form {
 public:
  TOxySettingForm();

  Button* m_OkButton;
  NumberEdit* HPercage;  // pierce time, s
  NumberEdit* TChauffe;  // heating time, s
  NumberEdit* HCoupe;    // cut height, mm
  NumberEdit* Vitesse;   // cut speed, mm/s
  NumberEdit* THCVoltage;
  NumberEdit* Intensite;  // pierce speed, mm/s
  NumberEdit* AdvEditOption3;
  CheckBox* PalpageOne;
  CheckBox* THCActif;
  CheckBox* ControlePoste;
  CheckBox* CheckBoxSimulation;
  CheckBox* CheckBoxOption1;
  CheckBox* CheckBoxOption2;
};

}  // namespace crvn::forms
