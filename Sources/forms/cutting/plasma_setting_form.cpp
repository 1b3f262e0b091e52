// TPlasmaSettingForm: its window and components.
#include "forms/cutting/plasma_setting_form.h"

namespace crvn::forms {

TPlasmaSettingForm::TPlasmaSettingForm() : Form("TPlasmaSettingForm", "PlasmaSettingForm") {
  SetCaption("Kelmo Conditions de coupe");
  SetBounds(0, 0, 435, 409);
  SetPosition(FormPosition::OwnerFormCenter);
  SetBorderStyle(BorderStyle::Dialog);
  m_OkButton = add<Button>("m_OkButton", "OK");
  m_OkButton->SetBounds(224, 312, 75, 25);
  m_OkButton->SetDefault(true);
  HPercage = add<NumberEdit>("HPercage");
  TPercage = add<NumberEdit>("TPercage");
  HCoupe = add<NumberEdit>("HCoupe");
  Vitesse = add<NumberEdit>("Vitesse");
  THCVoltage = add<NumberEdit>("THCVoltage");
  Intensite = add<NumberEdit>("Intensite");
  AdvEditOption3 = add<NumberEdit>("AdvEditOption3");
  PalpageOne = add<CheckBox>("PalpageOne", "Palpage tôle unique");
  THCActif = add<CheckBox>("THCActif", "Utilisation THC");
  ControlePoste = add<CheckBox>("ControlePoste", "Contrôle retour poste");
  CheckBoxSimulation = add<CheckBox>("CheckBoxSimulation", "Parcour de test (sans coupe)");
  CheckBoxOption1 = add<CheckBox>("CheckBoxOption1", "Option 1");
  CheckBoxOption2 = add<CheckBox>("CheckBoxOption2", "Option2");
  for (NumberEdit* e : {HPercage, TPercage, HCoupe, Vitesse, THCVoltage, Intensite, AdvEditOption3}) {
    e->SetType(NumberType::Float);
  }
}

}  // namespace crvn::forms
