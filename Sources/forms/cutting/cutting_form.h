// What the plasma and the oxy-fuel cutting-condition dialogs share: the
// material combo and its "Edition" button with the dialog's own material
// table, the twelve value controls mirrored against the chosen material
// (red when they differ, every 100 ms), the arc-voltage visibility rule,
// the checks of OK, and the settings section read at opening and written at
// every closing, cancel included. Each dialog places the controls; this
// base makes them and runs their handlers.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"
#include "forms/controls/timer.h"
#include "forms/cutting/cutting_fields.h"
#include "forms/cutting/material_form.h"

namespace crvn::forms {

class CuttingForm : public Form {
 public:
  ~CuttingForm() override;

  MaterialKind kind() const { return kind_; }
  // The control of a field: a NumberEdit or a CheckBox.
  Control& field(int f) const { return *field_[f]; }
  // The twelve controls' texts and states as they stand.
  CuttingFieldValues FieldValues() const;

  // Event handlers.
  void AdvComboBox1Change();
  void ButtonEditMatiereClick();
  void m_OkButtonClick();
  void THCActifClick() { ApplyVisibility(); }
  void Timer1Timer();

  Button* m_OkButton = nullptr;
  Button* m_CancelButton = nullptr;
  GroupBox* GroupBox1 = nullptr;
  ComboBox* AdvComboBox1 = nullptr;
  Button* ButtonEditMatiere = nullptr;
  GroupBox* GroupBox2 = nullptr;
  GroupBox* GroupBox3 = nullptr;
  NumberEdit* HPercage = nullptr;
  NumberEdit* HCoupe = nullptr;
  NumberEdit* Vitesse = nullptr;
  NumberEdit* Intensite = nullptr;
  NumberEdit* THCVoltage = nullptr;
  NumberEdit* AdvEditOption3 = nullptr;
  CheckBox* PalpageOne = nullptr;
  CheckBox* THCActif = nullptr;
  CheckBox* ControlePoste = nullptr;
  CheckBox* CheckBoxOption1 = nullptr;
  CheckBox* CheckBoxOption2 = nullptr;
  CheckBox* CheckBoxSimulation = nullptr;
  Label* LabelVolts = nullptr;
  Timer* Timer1 = nullptr;
  // The dialog's own material table, for the dialog's whole life.
  std::unique_ptr<MaterialTableForm> FMaterialTable;

 protected:
  CuttingForm(MaterialKind kind, std::string class_name, std::string name);

  // The dialog's buttons and the material group at its place; the rest
  // of the shared controls are made with the helpers below.
  void MakeButtons(int ok_left, int ok_top, int ok_width, int cancel_left, int cancel_width, int height);
  void MakeMaterialGroup(int width, int edit_width);
  // A one-decimal number edit for field, with its attached label; name
  // when the control is not named as the field (the oxy-fuel "TChauffe").
  NumberEdit* MakeNumber(Control* parent, int field, const char* label, int left, int top,
                         const char* name = nullptr);
  CheckBox* MakeCheck(Control* parent, int field, const char* caption, int left, int top, int width);
  Label* MakeUnit(Control* parent, const char* name, const char* caption, int left, int top);
  CheckBox* MakeSimulation(int left, int top);

  // The opening steps once every control exists: the table, the combo, the
  // settings, the visibility rules.
  void Open();
  // The visibility rules (also run when a program sets the boxes); the
  // base applies the arc-voltage rule.
  virtual void ApplyVisibility();
  // The dialog's own steps at closing, after the settings were written.
  virtual void FormCloseExtra() {}

 private:
  void FillCombo(int current_row);
  void ApplyMaterialRow(int row);
  void FormClose();

  MaterialKind kind_;
  MaterialTableData table_cells_;  // the table's cells, taken after each showing
  std::array<Control*, kCuttingFieldCount> field_{};
};

}  // namespace crvn::forms
