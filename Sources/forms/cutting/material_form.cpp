// The material table windows: their controls, opening, saving, row moves
// and the check before the cursor leaves a row.
#include "forms/cutting/material_form.h"

#include "forms/cutting/cutting_message.h"
#include "forms/cutting/host_files.h"
#include "forms/cutting/material_table_file.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

// Height of the header row 0; every other row uses kRowHeight.
constexpr int kHeaderHeight = 42;
constexpr int kRowHeight = 21;

// Fixed columns get no editor, so their cells cannot be typed into.
CellEditor EditorOf(int column) {
  switch (MaterialColumnKind(column)) {
    case MaterialCellKind::kFixed: return CellEditor::None;
    case MaterialCellKind::kText: return CellEditor::Text;
    case MaterialCellKind::kNumber: return CellEditor::Float;
    case MaterialCellKind::kCheck: return CellEditor::Check;
  }
  return CellEditor::None;
}

CuttingMessage ErrorBox(const std::string& text) { return {text, "Erreur", platform::kMbOk | platform::kMbIconError}; }

}  // namespace

// FormCreate runs at the end, so making the window reads the file and may show an error box before
// it is ever shown.
MaterialTableForm::MaterialTableForm(MaterialKind kind, std::string class_name, std::string name)
    : Form(std::move(class_name), std::move(name)), kind_(kind) {
  const MaterialTableDesign& design = MaterialDesign(kind);
  SetCaption(design.caption);
  // The design sizes are the window's outer size; the client area is what
  // the frame leaves of it.
  SetClientSize(design.width - 16, design.height - 31);
  SetPosition(FormPosition::ScreenCenter);

  OKBtn = add<Button>("OKBtn", "Sauvegarder");
  OKBtn->SetBounds(760, 268, 106, 25);
  OKBtn->SetDefault(true);
  // kMrOk closes the window after OKBtnClick unless that handler resets the result to kMrNone.
  OKBtn->SetModalResult(kMrOk);
  OKBtn->OnClick = [this](Control&) { OKBtnClick(); };

  CancelBtn = add<Button>("CancelBtn", "Annuler");
  CancelBtn->SetBounds(871, 268, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(kMrCancel);

  // The grid is made with the full table size; SetData sets the same counts again.
  AdvStringGrid1 = add<StringGrid>("AdvStringGrid1", kMaterialColumns, kMaterialRows);
  AdvStringGrid1->SetBounds(8, 24, 937, 233);
  AdvStringGrid1->SetAnchors(true, true, true, true);
  Font font;
  font.name = "Tahoma";
  font.size = 8;
  AdvStringGrid1->SetFont(font);
  GridOptions options = AdvStringGrid1->Options();
  options.editing = true;
  options.range_select = true;
  options.col_sizing = true;
  options.row_moving = true;
  options.tabs = true;
  options.fixed_bold = true;
  options.scroll_h = options.scroll_v = true;
  AdvStringGrid1->SetOptions(options);
  AdvStringGrid1->SetDefaultRowHeight(kRowHeight);
  AdvStringGrid1->SetRowHeight(0, kHeaderHeight);
  AdvStringGrid1->OnGetEditorType = [this](Control&, int col, int, CellEditor& editor) {
    AdvStringGrid1GetEditorType(col, editor);
  };
  AdvStringGrid1->OnRowMoved = [this](Control&, int, int) { AdvStringGrid1RowMoved(); };
  // A veto through allow keeps the cursor on the old row.
  AdvStringGrid1->OnRowChanging = [this](Control&, int old_row, int, bool& allow) {
    AdvStringGrid1RowChanging(old_row, allow);
  };
  // A check cell holds "Y" when checked and "N" when not.
  AdvStringGrid1->OnCheckBoxClick = [this](Control&, int col, int row, bool checked) {
    AdvStringGrid1->SetCell(col, row, checked ? "Y" : "N");
  };
  FormCreate();
}

MaterialTableForm::~MaterialTableForm() = default;

TMaterialForm::TMaterialForm() : MaterialTableForm(MaterialKind::kPlasma, "TMaterialForm", "MaterialForm") {}

TMaterialFormOxy::TMaterialFormOxy()
    : MaterialTableForm(MaterialKind::kOxyFuel, "TMaterialFormOxy", "MaterialFormOxy") {}

// The grid is filled with whatever the load produced, even after a failure.
void MaterialTableForm::FormCreate() {
  path_ = MaterialTablePath(kind_);
  MaterialTableData data;
  std::string error;
  const MaterialFileLoad load = LoadMaterialTable(kind_, path_, &data, &error);
  // Only kNotWhole makes a later save ask first; any other outcome besides kRead shows its error
  // but lets a save write without asking.
  file_refused_ = load == MaterialFileLoad::kNotWhole;
  if (load != MaterialFileLoad::kRead) ShowCuttingMessage(ErrorBox(error));
  SetData(data);
  // The cursor starts on the name cell of row 1.
  AdvStringGrid1->SetCurrent(kColName, 1);
  // Typing goes into the cell shown current, never to "Sauvegarder".
  AdvStringGrid1->SetFocus();
}

// Copies every cell, header row included, plus the column widths.
MaterialTableData MaterialTableForm::Data() const {
  MaterialTableData data;
  for (int r = 0; r < kMaterialRows; ++r) {
    for (int c = 0; c < kMaterialColumns; ++c) data.cell(c, r) = AdvStringGrid1->Cell(c, r);
  }
  for (int c = 0; c < kMaterialColumns; ++c) data.widths[c] = AdvStringGrid1->ColWidth(c);
  return data;
}

void MaterialTableForm::SetData(const MaterialTableData& data) {
  AdvStringGrid1->SetColCount(kMaterialColumns);
  AdvStringGrid1->SetRowCount(kMaterialRows);
  for (int r = 0; r < kMaterialRows; ++r) {
    for (int c = 0; c < kMaterialColumns; ++c) {
      AdvStringGrid1->SetCell(c, r, data.cell(c, r));
      // Check boxes are added only on material rows of check columns; they are checked only for
      // "Y", and any other text leaves them unchecked.
      if (r >= kFirstMaterialRow && IsMaterialCheckColumn(c)) AdvStringGrid1->AddCheckBox(c, r, data.cell(c, r) == "Y");
    }
  }
  for (int c = 0; c < kMaterialColumns; ++c) AdvStringGrid1->SetColWidth(c, data.widths[c]);
}

void MaterialTableForm::OKBtnClick() {
  // Asks only while file_refused_ is set; any answer other than Yes keeps the window open.
  if (file_refused_ &&
      ShowCuttingMessage({"Le fichier " + path_ +
                              " n'a pas pu être lu à l'ouverture : ses matières ne sont pas dans ce tableau.\n"
                              "Remplacer ce fichier par le tableau affiché ?",
                          "Sauvegarder", platform::kMbYesNo | platform::kMbIconWarning}) != platform::kIdYes) {
    // Nothing is written; the table stays open with its edits.
    SetModalResult(kMrNone);
    return;
  }
  std::string error;
  // On success the result stays kMrOk, so the window closes, and clearing file_refused_ stops
  // later saves from asking.
  if (SaveMaterialTable(Data(), path_, &error)) {
    file_refused_ = false;
    return;
  }
  // The table stays open with its edits, so nothing is lost.
  SetModalResult(kMrNone);
  // The result was already reset, so the box is shown with the window still open.
  ShowCuttingMessage(ErrorBox(error));
}

void MaterialTableForm::RenumberRows() {
  // One repaint for the whole column, not one per row.
  AdvStringGrid1->BeginUpdate();
  // The first material row gets "1", and each following row its own index, whatever order the drag
  // left them in.
  for (int r = kFirstMaterialRow; r <= kLastMaterialRow; ++r) AdvStringGrid1->SetCell(kColNumber, r, std::to_string(r));
  AdvStringGrid1->EndUpdate();
}

void MaterialTableForm::AdvStringGrid1RowMoved() { RenumberRows(); }

void MaterialTableForm::AdvStringGrid1GetEditorType(int col, CellEditor& editor) { editor = EditorOf(col); }

void MaterialTableForm::AdvStringGrid1RowChanging(int old_row, bool& allow) {
  // Leaving the header row, or any row past the material rows, is never checked.
  if (old_row < kFirstMaterialRow || old_row > kLastMaterialRow) return;
  MaterialRow row;
  for (int c = 0; c < kMaterialColumns; ++c) row[c] = AdvStringGrid1->Cell(c, old_row);
  // The row is rebuilt from the grid's cells, so it reflects edits not yet saved.
  const std::optional<RowLeavingFailure> failure = CheckRowLeaving(row);
  if (!failure) return;
  ShowCuttingMessage({failure->text, kInputErrorCaption, platform::kMbOk | platform::kMbIconError});
  // The cursor goes to the failing column of the row it tried to leave, so the missing value is in
  // view.
  AdvStringGrid1->SetCurrent(failure->column, old_row);
  allow = false;
}

}  // namespace crvn::forms
