// The material table's cell rules: design texts, numbering, check cells,
// row moves, the row-leaving check and the combo entries.
#include "forms/cutting/material_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace crvn::forms {
namespace {

// Plasma design: caption, window width and height, file name and the fourteen headers. Column 0's
// header is empty, so row 0 of column 0 stays empty after RestoreMaterialHeaders.
const MaterialTableDesign kPlasmaDesign = {
    "Conditions de coupe",
    987,
    367,
    "MaterialData.txt",
    {"", "Nom", "Hauteur\namorçage", "Temps\namorçage", "Hauteur\ncoupe", "Vitesse\nCoupe", "Palpage\nunique",
     "Utilisation\nTHC", "Tension\nd'arc", "Retour\ntorche OK", "Intensité", "Opt1", "Opt2", "Opt3"},
};

// Only the caption, size, file name and the headers of columns 2, 3 and 10 differ from the plasma
// design, so one set of column constants serves both kinds.
const MaterialTableDesign kOxyDesign = {
    "Conditions de coupe Oxy-coupage",
    967,
    331,
    "MaterialDataOxy.txt",
    {"", "Nom", "Temps\nPerçage", "Temps\nChauffe", "Hauteur\ncoupe", "Vitesse\nCoupe", "Palpage\nunique",
     "Utilisation\nTHC", "Tension\nd'arc", "Retour\ntorche OK", "Vitesse\nPerçage", "Opt1", "Opt2", "Opt3"},
};

// The cells that must be filled before a named row may be left, in the
// order they are checked.
const RowLeavingFailure kRequiredCells[] = {
    {kColPierce, "Hauteur d'amorçage obligatoire"},
    {kColPierceTime, "Temps d'amorçage obligatoire"},
    {kColCutHeight, "Hauteur de coupe obligatoire"},
    {kColCutSpeed, "Vitesse de coupe obligatoire"},
};
// Checked only once all four required cells are filled, and only when the THC cell holds exactly
// "Y". Any other text there counts as inactive.
const RowLeavingFailure kVoltageRequired = {kColArcVoltage, "Tension d'arc obligatoire si THC actif"};

}  // namespace

const std::array<int, kMaterialColumns> kMaterialDesignWidths = {30, 157, 78, 77, 55, 55, 53,
                                                                  69, 66, 67, 59, 37, 37, 92};

// Every column not listed falls to the default and is a number column, including kColOption3 and
// any value outside 0..13.
MaterialCellKind MaterialColumnKind(int column) {
  switch (column) {
    case kColNumber:
      return MaterialCellKind::kFixed;
    case kColName:
      return MaterialCellKind::kText;
    case kColSingleProbing:
    case kColThcActive:
    case kColTorchReturn:
    case kColOption1:
    case kColOption2:
      return MaterialCellKind::kCheck;
    default:
      return MaterialCellKind::kNumber;
  }
}

bool IsMaterialCheckColumn(int column) { return MaterialColumnKind(column) == MaterialCellKind::kCheck; }

const MaterialTableDesign& MaterialDesign(MaterialKind kind) {
  return kind == MaterialKind::kPlasma ? kPlasmaDesign : kOxyDesign;
}

std::string MaterialHeaderCell(MaterialKind kind, int column) {
  std::string text = MaterialDesign(kind).headers[column];
  // For example, "Hauteur\namorçage" becomes "Hauteur\ramorçage". No other character changes.
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

MaterialTableData EmptyMaterialTable(MaterialKind kind) {
  MaterialTableData table;
  // The headers come first, then the numbers, then "N" in the empty check cells. The two later
  // loops start at row 1, so the header texts are kept.
  RestoreMaterialHeaders(kind, &table);
  RenumberRows(&table);
  NormaliseCheckCells(&table);
  return table;
}

void RestoreMaterialHeaders(MaterialKind kind, MaterialTableData* table) {
  for (int c = 0; c < kMaterialColumns; ++c) table->cell(c, 0) = MaterialHeaderCell(kind, c);
}

void RenumberRows(MaterialTableData* table) {
  for (int r = kFirstMaterialRow; r <= kLastMaterialRow; ++r) table->cell(kColNumber, r) = std::to_string(r);
}

void NormaliseCheckCells(MaterialTableData* table) {
  for (int r = kFirstMaterialRow; r <= kLastMaterialRow; ++r) {
    for (int c = 0; c < kMaterialColumns; ++c) {
      if (!IsMaterialCheckColumn(c)) continue;
      std::string& text = table->cell(c, r);
      // Only the exact texts count, so "y", "yes" and an empty cell all become "N".
      if (text != "Y" && text != "N") text = "N";
    }
  }
}

bool MoveMaterialRow(MaterialTableData* table, int from, int to) {
  if (!IsMaterialRow(from) || !IsMaterialRow(to)) return false;
  auto& rows = table->cells;
  if (from < to) {
    // For example, from 2 to 5: rows 3..5 move up to 2..4, and the old row 2 lands at 5. Row 0 is
    // never inside the rotated range.
    std::rotate(rows.begin() + from, rows.begin() + from + 1, rows.begin() + to + 1);
  } else if (from > to) {
    // For example, from 5 to 2: the old row 5 lands at 2, and rows 2..4 move down to 3..5. When
    // from equals to, nothing moves but the call still returns true.
    std::rotate(rows.begin() + to, rows.begin() + from, rows.begin() + from + 1);
  }
  // The rotation carried each number cell along with its row, so column 0 must be rewritten to
  // match the new positions.
  RenumberRows(table);
  return true;
}

std::optional<RowLeavingFailure> CheckRowLeaving(const MaterialRow& row) {
  if (row[kColName].empty()) return std::nullopt;
  // Order matters: the first empty cell in this list is the one reported and made current.
  for (const RowLeavingFailure& required : kRequiredCells) {
    if (row[required.column].empty()) return required;
  }
  if (row[kColThcActive] == "Y" && row[kColArcVoltage].empty()) return kVoltageRequired;
  return std::nullopt;
}

std::string MaterialEntry(int row, std::string_view name) {
  std::string entry = std::to_string(row);
  entry += " - ";
  entry += name;
  return entry;
}

std::vector<MaterialEntryItem> MaterialEntries(const MaterialTableData& table) {
  std::vector<MaterialEntryItem> entries;
  for (int r = kFirstMaterialRow; r <= kLastMaterialRow; ++r) {
    const std::string& name = table.cell(kColName, r);
    // A name made only of blanks is not empty and still gets an entry. For example, row 7 named
    // "Inox" gives "7 - Inox".
    if (!name.empty()) entries.push_back({r, MaterialEntry(r, name)});
  }
  return entries;
}

int MaterialRowOfEntry(std::string_view entry) {
  const size_t hyphen = entry.find('-');
  // The number stands before the blank that precedes the hyphen.
  if (hyphen == std::string_view::npos || hyphen < 2) return 1;
  const std::string number(entry.substr(0, hyphen - 1));
  size_t i = 0;
  if (number[i] == '+' || number[i] == '-') ++i;
  if (i == number.size()) return 1;
  for (size_t k = i; k < number.size(); ++k) {
    if (number[k] < '0' || number[k] > '9') return 1;
  }
  errno = 0;
  const long value = std::strtol(number.c_str(), nullptr, 10);
  // A count too large for long sets ERANGE. A count that fits long but not int is caught by the
  // range test. Both cases give 1.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return 1;
  return static_cast<int>(value);
}

}  // namespace crvn::forms
