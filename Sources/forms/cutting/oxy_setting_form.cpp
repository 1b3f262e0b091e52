// TOxySettingForm: its window and components.
#include "forms/cutting/oxy_setting_form.h"

namespace crvn::forms {

TOxySettingForm::TOxySettingForm() : Form("TOxySettingForm", "OxySettingForm") {
  SetCaption("Kelmo Conditions de coupe Oxycoupage");
  SetBounds(0, 0, 887, 445);
  SetPosition(FormPosition::OwnerFormCenter);
  SetBorderStyle(BorderStyle::Dialog);
  m_OkButton = add<Button>("m_OkButton", "OK");
  m_OkButton->SetBounds(160, 352, 113, 41);
  m_OkButton->SetDefault(true);
  HPercage = add<NumberEdit>("HPercage");
  TChauffe = add<NumberEdit>("TChauffe");
  HCoupe = add<NumberEdit>("HCoupe");
  Vitesse = add<NumberEdit>("Vitesse");
  THCVoltage = add<NumberEdit>("THCVoltage");
  Intensite = add<NumberEdit>("Intensite");
  AdvEditOption3 = add<NumberEdit>("AdvEditOption3");
  PalpageOne = add<CheckBox>("PalpageOne");
  THCActif = add<CheckBox>("THCActif");
  ControlePoste = add<CheckBox>("ControlePoste");
  CheckBoxSimulation = add<CheckBox>("CheckBoxSimulation", "Parcour de test (sans coupe)");
  CheckBoxOption1 = add<CheckBox>("CheckBoxOption1");
  CheckBoxOption2 = add<CheckBox>("CheckBoxOption2");
  CheckBoxSimulation->SetVisible(false);
  for (NumberEdit* e : {HPercage, TChauffe, HCoupe, Vitesse, THCVoltage, Intensite, AdvEditOption3}) {
    e->SetType(NumberType::Float);
  }
}

}  // namespace crvn::forms
