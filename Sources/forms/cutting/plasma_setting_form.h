// The plasma cutting-condition dialog: the material, the cutting
// conditions and options, shown modally before a plasma cut.
#pragma once
#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"

namespace crvn::forms {

class TPlasmaSettingForm : public Form {
 public:
  TPlasmaSettingForm();

  Button* m_OkButton;
  NumberEdit* HPercage;  // pierce height, mm
  NumberEdit* TPercage;  // pierce time, s
  NumberEdit* HCoupe;    // cut height, mm
  NumberEdit* Vitesse;   // cut speed, mm/s
  NumberEdit* THCVoltage;
  NumberEdit* Intensite;  // current, A
  NumberEdit* AdvEditOption3;
  CheckBox* PalpageOne;
  CheckBox* THCActif;
  CheckBox* ControlePoste;
  CheckBox* CheckBoxSimulation;
  CheckBox* CheckBoxOption1;
  CheckBox* CheckBoxOption2;
};

}  // namespace crvn::forms
