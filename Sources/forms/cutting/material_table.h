// The cells of a material table (plasma or oxy-fuel): 14 columns by 99 rows,
// row 0 the column headers, column 0 the row numbers, rows 1 to 98 one
// material each. These are the table's rules without a window: the design
// headers and widths, the kind of every column, the "Y"/"N" check cells,
// the numbering after a row move, the check made before the cursor leaves a
// row, and the entries "n - name" that the cutting dialogs list.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms {

enum class MaterialKind { kPlasma, kOxyFuel };

constexpr int kMaterialColumns = 14;
constexpr int kMaterialRows = 99;      // row 0 holds the headers
constexpr int kFirstMaterialRow = 1;
constexpr int kLastMaterialRow = 98;

// Columns of a material row.
enum MaterialColumn : int {
  kColNumber = 0,
  kColName = 1,
  kColPierce = 2,       // plasma: pierce height; oxy-fuel: pierce time
  kColPierceTime = 3,   // plasma: pierce time; oxy-fuel: heating time
  kColCutHeight = 4,
  kColCutSpeed = 5,
  kColSingleProbing = 6,
  kColThcActive = 7,
  kColArcVoltage = 8,
  kColTorchReturn = 9,
  kColCurrent = 10,     // oxy-fuel: pierce speed
  kColOption1 = 11,
  kColOption2 = 12,
  kColOption3 = 13,
};

enum class MaterialCellKind { kFixed, kText, kNumber, kCheck };

MaterialCellKind MaterialColumnKind(int column);
// A column of check boxes whose cells hold "Y" or "N".
bool IsMaterialCheckColumn(int column);

// The window's texts and sizes for one kind of table.
struct MaterialTableDesign {
  const char* caption;
  int width;
  int height;
  const char* file_name;
  // Headers as the designer wrote them: "\n" stands for the line break.
  std::array<const char*, kMaterialColumns> headers;
};
const MaterialTableDesign& MaterialDesign(MaterialKind kind);
// Design column widths in pixels (both kinds).
extern const std::array<int, kMaterialColumns> kMaterialDesignWidths;
// A header as the grid holds it in row 0: a carriage return for each "\n".
std::string MaterialHeaderCell(MaterialKind kind, int column);

// The cells of a table; UTF-8 texts.
struct MaterialTableData {
  std::array<std::array<std::string, kMaterialColumns>, kMaterialRows> cells;
  std::array<int, kMaterialColumns> widths = kMaterialDesignWidths;

  const std::string& cell(int column, int row) const { return cells[row][column]; }
  std::string& cell(int column, int row) { return cells[row][column]; }
};
using MaterialRow = std::array<std::string, kMaterialColumns>;

// What a table holds after opening without a file: the design headers, the
// row numbers and "N" in every check cell.
MaterialTableData EmptyMaterialTable(MaterialKind kind);
// Row 0 gets the design headers (column 0 empty).
void RestoreMaterialHeaders(MaterialKind kind, MaterialTableData* table);
// Column 0 of every row i from 1 to 98 gets i in decimal.
void RenumberRows(MaterialTableData* table);
// Every check cell of rows 1 to 98 that holds neither "Y" nor "N" becomes "N".
void NormaliseCheckCells(MaterialTableData* table);
// Moves row from to the place of row to (both within 1..98; the rows
// between shift by one), then renumbers. False, nothing changed, when a row
// is outside 1..98.
bool MoveMaterialRow(MaterialTableData* table, int from, int to);

// Why the cursor may not leave a row: the column to make current and the
// text of the box captioned "Erreur de saisie".
struct RowLeavingFailure {
  int column;
  const char* text;
};
inline constexpr const char* kInputErrorCaption = "Erreur de saisie";
// Nothing when the row may be left: its name is empty, or the pierce
// values, the cut height and speed are filled and an active THC has its
// voltage. A cell counts as empty only when it holds no character at all.
std::optional<RowLeavingFailure> CheckRowLeaving(const MaterialRow& row);

// The combo entry of a row: "<row> - <name>".
std::string MaterialEntry(int row, std::string_view name);
// The entries of rows 1..98 whose name is not empty, in row order, with
// their rows.
struct MaterialEntryItem {
  int row;
  std::string text;
};
std::vector<MaterialEntryItem> MaterialEntries(const MaterialTableData& table);
// The row number at the start of an entry: the text before the blank that
// precedes the first "-", as a decimal integer; 1 when there is no hyphen,
// nothing before it, or no whole number there. The result may lie outside
// 1..98 (a typed entry); callers check it with IsMaterialRow.
int MaterialRowOfEntry(std::string_view entry);
inline bool IsMaterialRow(int row) { return row >= kFirstMaterialRow && row <= kLastMaterialRow; }

}  // namespace crvn::forms
