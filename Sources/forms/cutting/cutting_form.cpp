// The shared left side of the cutting-condition dialogs.
#include "forms/cutting/cutting_form.h"

#include "forms/cutting/cutting_checks.h"
#include "forms/cutting/cutting_message.h"
#include "forms/cutting/cutting_settings.h"
#include "forms/cutting/host_files.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

// Period of Timer1, which recompares every field with the chosen material row about ten times a
// second.
constexpr int kHighlightIntervalMs = 100;

// kKeep returns the font's current colour, so Timer1Timer sees no change and skips SetFont; the
// final return covers a value outside the listed cases.
Color PaintColor(FieldPaint paint, Color current) {
  switch (paint) {
    case FieldPaint::kKeep: return current;
    case FieldPaint::kNormal: return kClWindowText;
    case FieldPaint::kRed: return kClRed;
  }
  return current;
}

// The plasma kind gets TMaterialForm and every other kind gets TMaterialFormOxy; making either
// window already loads its file.
std::unique_ptr<MaterialTableForm> MakeTable(MaterialKind kind) {
  if (kind == MaterialKind::kPlasma) return std::make_unique<TMaterialForm>();
  return std::make_unique<TMaterialFormOxy>();
}

}  // namespace

// The constructor makes only the timer and the close handler; the derived dialog builds the
// controls with the Make helpers and must then call Open, which dereferences field_ for every
// field index.
CuttingForm::CuttingForm(MaterialKind kind, std::string class_name, std::string name)
    : Form(std::move(class_name), std::move(name)), kind_(kind) {
  SetPosition(FormPosition::OwnerFormCenter);
  SetBorderStyle(BorderStyle::Dialog);
  Timer1 = add<Timer>("Timer1", kHighlightIntervalMs, false);
  Timer1->OnTimer = [this](Control&) { Timer1Timer(); };
  OnClose = [this](Control&, CloseAction&) { FormClose(); };
}

CuttingForm::~CuttingForm() = default;

// Cancel shares OK's top and height. Cancel closes with kMrCancel on its own, but OK has no modal
// result here: m_OkButtonClick sets kMrOk only after the checks pass.
void CuttingForm::MakeButtons(int ok_left, int ok_top, int ok_width, int cancel_left, int cancel_width, int height) {
  m_OkButton = add<Button>("m_OkButton", "OK");
  m_OkButton->SetBounds(ok_left, ok_top, ok_width, height);
  m_OkButton->SetDefault(true);
  m_OkButton->SetGlyph(ButtonGlyph::Ok);
  m_OkButton->OnClick = [this](Control&) { m_OkButtonClick(); };
  m_CancelButton = add<Button>("m_CancelButton", "Annuler");
  m_CancelButton->SetBounds(cancel_left, ok_top, cancel_width, height);
  m_CancelButton->SetCancel(true);
  m_CancelButton->SetGlyph(ButtonGlyph::Cancel);
  m_CancelButton->SetModalResult(kMrCancel);
}

void CuttingForm::MakeMaterialGroup(int width, int edit_width) {
  GroupBox1 = add<GroupBox>("GroupBox1", "Matière");
  GroupBox1->SetBounds(7, 7, width, 58);
  AdvComboBox1 = GroupBox1->add<ComboBox>("AdvComboBox1");
  AdvComboBox1->SetBounds(56, 20, 249, 21);
  AdvComboBox1->SetLabelCaption("Matière : ");
  AdvComboBox1->SetText("Selection conditions coupe");
  AdvComboBox1->OnChange = [this](Control&) { AdvComboBox1Change(); };
  ButtonEditMatiere = GroupBox1->add<Button>("ButtonEditMatiere", "Edition");
  ButtonEditMatiere->SetBounds(314, 23, edit_width, 17);
  ButtonEditMatiere->OnClick = [this](Control&) { ButtonEditMatiereClick(); };
}

// field must be in 0..kCuttingFieldCount-1, because it indexes field_ and the table below with no
// bounds check; by default the control takes the field's own control name.
NumberEdit* CuttingForm::MakeNumber(Control* parent, int field, const char* label, int left, int top,
                                    const char* name) {
  auto* edit = parent->add<NumberEdit>(name ? name : CuttingFieldOf(field).control, "0,0");
  edit->SetType(NumberType::Float);
  edit->SetPrecision(1);
  edit->SetBounds(left, top, 49, 21);
  edit->SetLabelCaption(label);
  field_[field] = edit;
  // Indexed by field number: a slot with a member address also publishes the edit under that name,
  // and a null slot leaves only the field_ entry.
  NumberEdit** named[kCuttingFieldCount] = {&HPercage, nullptr, &HCoupe, &Vitesse, &Intensite, nullptr,
                                            nullptr,   &THCVoltage, nullptr, nullptr, nullptr, &AdvEditOption3};
  if (named[field]) *named[field] = edit;
  return edit;
}

// As MakeNumber, but for check fields; the control name always comes from the field table.
CheckBox* CuttingForm::MakeCheck(Control* parent, int field, const char* caption, int left, int top, int width) {
  auto* box = parent->add<CheckBox>(CuttingFieldOf(field).control, caption);
  box->SetBounds(left, top, width, 17);
  field_[field] = box;
  // Only these five check fields get a named member; the others are reachable through field_
  // alone.
  CheckBox** named[kCuttingFieldCount] = {nullptr,  nullptr,        nullptr,          nullptr,
                                          nullptr,  &PalpageOne,    &THCActif,        nullptr,
                                          &ControlePoste, &CheckBoxOption1, &CheckBoxOption2, nullptr};
  if (named[field]) *named[field] = box;
  // THCActifClick and ControlePosteClick only re-apply the visibility rules.
  if (field == kFieldThcActive || field == kFieldTorchReturn) box->OnClick = [this](Control&) { ApplyVisibility(); };
  return box;
}

Label* CuttingForm::MakeUnit(Control* parent, const char* name, const char* caption, int left, int top) {
  auto* label = parent->add<Label>(name, caption);
  label->SetBounds(left, top, 30, 13);
  return label;
}

// The simulation box is not in field_, so it is neither highlighted nor saved; only the OK check
// reads it.
CheckBox* CuttingForm::MakeSimulation(int left, int top) {
  CheckBoxSimulation = add<CheckBox>("CheckBoxSimulation", "Parcour de test (sans coupe)");
  CheckBoxSimulation->SetBounds(left, top, 161, 17);
  return CheckBoxSimulation;
}

// Order matters: the table's cells feed the combo entries and the fallback name before the
// settings fill the fields, and visibility runs last on the restored boxes.
void CuttingForm::Open() {
  FMaterialTable = MakeTable(kind_);
  // While pictures of the windows are taken, the table has one too, as the
  // dialog opens it only when asked.
  FMaterialTable->RequestScreenshot(FMaterialTable->ClassName());
  table_cells_ = FMaterialTable->Data();
  for (const MaterialEntryItem& e : MaterialEntries(table_cells_)) AdvComboBox1->AddItem(e.text);
  const ProfileIni ini(CuttingSettingsPath());
  const CuttingSettings s = ReadCuttingSettings(ini, kind_);
  // An empty LastUsed falls back to the name cell of row 1.
  AdvComboBox1->SetText(s.last_used.empty() ? table_cells_.cell(kColName, 1) : s.last_used);
  // The static_casts rely on each check field having been made by MakeCheck and every other field
  // by MakeNumber.
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    if (CuttingFieldOf(f).check) {
      static_cast<CheckBox*>(field_[f])->SetChecked(s.checked[f]);
    } else {
      static_cast<NumberEdit*>(field_[f])->SetFloatValue(s.number[f]);
    }
  }
  ApplyVisibility();
}

// Virtual and also bound to the THC and torch-return boxes; LabelVolts may be null when the dialog
// makes none.
void CuttingForm::ApplyVisibility() {
  const bool thc = THCActif->Checked();
  THCVoltage->SetVisible(thc);
  if (LabelVolts) LabelVolts->SetVisible(thc);
  THCVoltage->SetLabelCaption(thc ? "Tension d'arc :" : "");
}

// Texts rather than numbers: parsing is left to the OK checks and the settings writer.
CuttingFieldValues CuttingForm::FieldValues() const {
  CuttingFieldValues v;
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    if (CuttingFieldOf(f).check) {
      v.checked[f] = static_cast<const CheckBox*>(field_[f])->Checked();
    } else {
      v.text[f] = static_cast<const NumberEdit*>(field_[f])->Text();
    }
  }
  return v;
}

void CuttingForm::AdvComboBox1Change() {
  // A text that names no row, such as a typed one, leaves the fields unchanged.
  const std::optional<int> row = FindMaterialRow(table_cells_, AdvComboBox1->Text());
  if (row) ApplyMaterialRow(*row);
}

void CuttingForm::ApplyMaterialRow(int row) {
  CuttingMessage message;
  // The row is validated as a whole first; if it is refused, the message is shown and no field
  // changes, so a bad row never half-applies.
  const std::optional<CuttingFieldValues> values = MaterialRowValues(table_cells_.cells[row], row, &message);
  if (!values) {
    ShowCuttingMessage(message);
    return;
  }
  // Fields are set in kMaterialChoiceOrder, not in index order.
  for (int f : kMaterialChoiceOrder) {
    if (CuttingFieldOf(f).check) {
      static_cast<CheckBox*>(field_[f])->SetChecked(values->checked[f]);
    } else {
      static_cast<NumberEdit*>(field_[f])->SetText(values->text[f]);
    }
  }
}

void CuttingForm::ButtonEditMatiereClick() {
  const std::string& text = AdvComboBox1->Text();
  // An empty combo opens the table on row 1, and so does an entry whose row falls outside the
  // material rows.
  int row = text.empty() ? 1 : MaterialRowOfEntry(text);
  if (!IsMaterialRow(row)) row = 1;  // a typed entry beyond the table names no material
  FMaterialTable->AdvStringGrid1->SetRow(row);
  const int result = FMaterialTable->ShowModal();
  // The table keeps what was edited, also after "Annuler".
  table_cells_ = FMaterialTable->Data();
  if (result != kMrOk) return;
  // On "Sauvegarder", the combo is rebuilt with the grid's current row selected and applied.
  FillCombo(FMaterialTable->AdvStringGrid1->Row());
}

void CuttingForm::FillCombo(int current_row) {
  AdvComboBox1->ClearItems();
  // Cleared first, so if no entry matches current_row the combo stays empty and no field changes.
  AdvComboBox1->SetText("");
  for (const MaterialEntryItem& e : MaterialEntries(table_cells_)) {
    AdvComboBox1->AddItem(e.text);
    if (e.row == current_row) {
      AdvComboBox1->SetText(e.text);
      ApplyMaterialRow(e.row);
    }
  }
}

// Each tick recolours only the controls whose colour actually changes, so a steady state causes no
// SetFont calls.
void CuttingForm::Timer1Timer() {
  const auto paint = HighlightFields(table_cells_, AdvComboBox1->Text(), FieldValues());
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    Control& c = *field_[f];
    Font font = c.GetFont();
    const Color color = PaintColor(paint[f], font.color);
    if (color == font.color) continue;
    font.color = color;
    c.SetFont(font);
  }
}

void CuttingForm::m_OkButtonClick() {
  // Refused keeps the dialog open; a test-run question closes it only on Yes; an accepted check
  // closes it with kMrOk.
  const OkCheck check = CheckCuttingOk(kind_, FieldValues(), CheckBoxSimulation->Checked());
  switch (check.verdict) {
    case OkVerdict::kRefused:
      ShowCuttingMessage(check.message);
      return;
    case OkVerdict::kAskTestRun:
      if (ShowCuttingMessage(check.message) == platform::kIdYes) SetModalResult(kMrOk);
      return;
    case OkVerdict::kAccepted:
      SetModalResult(kMrOk);
      return;
  }
}

void CuttingForm::FormClose() {
  // The timer stops before the settings are written, so no tick runs while the dialog closes.
  Timer1->SetEnabled(false);
  ProfileIni ini(CuttingSettingsPath());
  // Written on every close, cancel included; a failed write only shows a box.
  if (!WriteCuttingSettings(&ini, kind_, AdvComboBox1->Text(), FieldValues())) {
    // The dialog closes all the same: what was confirmed is handed back.
    ShowCuttingMessage({SettingsWriteErrorText(ini.path()), "Erreur", platform::kMbOk | platform::kMbIconError});
  }
  // Runs after the settings write, whatever its outcome.
  FormCloseExtra();
}

}  // namespace crvn::forms
