// The plasma dialog's controls and its transfer-height rule.
#include "forms/cutting/plasma_setting_form.h"

namespace crvn::forms {

// Adds the plasma fields to two group boxes, then makes the simulation controls. Open() runs only
// after every control exists, and Timer1 is enabled last of all.
TPlasmaSettingForm::TPlasmaSettingForm()
    : CuttingForm(MaterialKind::kPlasma, "TPlasmaSettingForm", "PlasmaSettingForm") {
  SetCaption("Kelmo Conditions de coupe");
  SetBounds(0, 0, 427, 375);
  MakeButtons(224, 312, 75, 304, 75, 25);
  MakeMaterialGroup(378, 55);

  GroupBox2 = add<GroupBox>("GroupBox2", "Conditions de coupe");
  GroupBox2->SetBounds(7, 71, 370, 129);
  // Return in the pierce-height edit acts as Tab.
  MakeNumber(GroupBox2, kFieldPierce, "Hauteur perçage :", 104, 24)->SetReturnIsTab(true);
  MakeUnit(GroupBox2, "Label1", "mm", 157, 28);
  TPercage = MakeNumber(GroupBox2, kFieldPierceTime, "Temps de Preçage :", 104, 48);
  MakeUnit(GroupBox2, "Label2", "s", 157, 52);
  MakeNumber(GroupBox2, kFieldCutHeight, "Hauteur de coupe :", 104, 72);
  MakeUnit(GroupBox2, "Label3", "mm", 157, 76);
  MakeNumber(GroupBox2, kFieldCutSpeed, "Vitesse de coupe :", 104, 96);
  MakeUnit(GroupBox2, "Label4", "mm/s", 157, 100);
  // The current ("Intensité") field is read-only here, so the user cannot change it in this
  // dialog.
  MakeNumber(GroupBox2, kFieldCurrent, "Intensité :", 296, 16)->SetReadOnly(true);
  MakeCheck(GroupBox2, kFieldOption1, "Option 1", 232, 48, 129);
  MakeCheck(GroupBox2, kFieldOption2, "Option2", 232, 64, 129);

  GroupBox3 = add<GroupBox>("GroupBox3", "Options de coupe");
  GroupBox3->SetBounds(7, 199, 370, 98);
  MakeCheck(GroupBox3, kFieldSingleProbing, "Palpage tôle unique", 8, 24, 129);
  MakeCheck(GroupBox3, kFieldThcActive, "Utilisation THC", 8, 48, 105);
  MakeCheck(GroupBox3, kFieldTorchReturn, "Contrôle retour poste", 8, 72, 129);
  MakeNumber(GroupBox3, kFieldArcVoltage, "Tension d'arc", 239, 48);
  LabelVolts = MakeUnit(GroupBox3, "LabelVolts", "Volts", 295, 49);
  MakeNumber(GroupBox3, kFieldOption3, "Hauteur Transfert :", 239, 71);
  LabelmmHTransfert = MakeUnit(GroupBox3, "LabelmmHTransfert", "mm", 294, 72);

  MakeSimulation(8, 304);
  Open();
  Timer1->SetEnabled(true);
}

// ControlePosteClick calls this rule whenever the check box changes. The base rules run first. The
// transfer-height edit and its "mm" label are then shown only while ControlePoste is checked.
void TPlasmaSettingForm::ApplyVisibility() {
  CuttingForm::ApplyVisibility();
  const bool transfer = ControlePoste->Checked();
  AdvEditOption3->SetVisible(transfer);
  LabelmmHTransfert->SetVisible(transfer);
  // When the edit is hidden, its label caption is emptied as well. It is set back to "Hauteur
  // Transfert :" when the box is checked again.
  AdvEditOption3->SetLabelCaption(transfer ? "Hauteur Transfert :" : "");
}

}  // namespace crvn::forms
