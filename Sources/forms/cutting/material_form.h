// The material table windows TMaterialForm "Conditions de coupe" (plasma,
// "MaterialData.txt") and TMaterialFormOxy "Conditions de coupe
// Oxy-coupage" (oxy-fuel, "MaterialDataOxy.txt"): the 14 x 99 grid of
// materials, loaded from the host folder when the window is made, with
// "Sauvegarder" (saves, result 1) and "Annuler" (result 2, Escape). The
// cursor may not leave a named row with a missing value; dragged rows are
// renumbered. A save that fails shows why and keeps the window open.
#pragma once
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/form.h"
#include "forms/controls/string_grid.h"
#include "forms/cutting/material_table.h"

namespace crvn::forms {

// What the two table windows share; they differ only in their design texts.
class MaterialTableForm : public Form {
 public:
  ~MaterialTableForm() override;

  MaterialKind kind() const { return kind_; }
  // The file the table was read from and is saved to.
  const std::string& path() const { return path_; }

  // The grid's cells and column widths.
  MaterialTableData Data() const;
  // Puts data into the grid (cells, check boxes, widths).
  void SetData(const MaterialTableData& data);

  // Event handlers.
  void FormCreate();
  void OKBtnClick();
  void AdvStringGrid1RowMoved();
  void AdvStringGrid1RowChanging(int old_row, bool& allow);
  void AdvStringGrid1GetEditorType(int col, CellEditor& editor);
  // Writes the row number i into column 0 of every row i from 1 to 98.
  void RenumberRows();

  Button* OKBtn;
  Button* CancelBtn;
  StringGrid* AdvStringGrid1;

 protected:
  // Builds the controls and runs the opening steps.
  MaterialTableForm(MaterialKind kind, std::string class_name, std::string name);

 private:
  MaterialKind kind_;
  std::string path_;
  // The file was there but could not be read at the opening, or was
  // damaged: a save asks before it replaces it, so the materials it holds
  // are not lost unseen.
  bool file_refused_ = false;
};

class TMaterialForm : public MaterialTableForm {
 public:
  TMaterialForm();
};

class TMaterialFormOxy : public MaterialTableForm {
 public:
  TMaterialFormOxy();
};

}  // namespace crvn::forms
