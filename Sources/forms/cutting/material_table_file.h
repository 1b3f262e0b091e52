// A material table's file ("MaterialData.txt", "MaterialDataOxy.txt"): the
// grid text stream, written in UTF-16 LE with a BOM and CR LF line ends,
// read in whatever encoding its BOM names (the ANSI code page without one).
// What a file says never makes the table other than 14 columns by 99 rows:
// a missing, malformed or oversized size line is ignored, cells outside the
// table and lines whose numbers are not decimal integers are dropped, and
// the design headers and row numbers come back after every load.
#pragma once
#include <string>
#include <string_view>

#include "forms/cutting/material_table.h"

namespace crvn::forms {

// Files larger than this are not read.
constexpr size_t kMaxMaterialFileBytes = 4 << 20;

// The table a file's bytes give: the cells and widths it holds within the
// table, then the design headers, the row numbers and "N" in check cells
// that hold neither "Y" nor "N".
MaterialTableData DecodeMaterialTable(MaterialKind kind, std::string_view bytes);
// The file's bytes for a table: BOM, size line "14,99", the fourteen width
// lines, then every non-empty cell row by row.
std::string EncodeMaterialTable(const MaterialTableData& table);

// What a load made of the file at path.
enum class MaterialFileLoad {
  kRead,      // the table holds the file; a missing or empty file gives the empty table
  kRefused,   // a folder, FIFO, socket or device (never opened, so never waited for):
              // the empty table, and nothing there a save could lose
  kNotWhole,  // a file the table does not hold whole: unreadable or too large (the
              // empty table), or damaged, with bytes but no size line giving columns
              // and rows (the cells that could be read); a save must not replace it
              // unasked
};
// Reads the table at path; *error is the message for the user unless kRead.
MaterialFileLoad LoadMaterialTable(MaterialKind kind, const std::string& path, MaterialTableData* table,
                                   std::string* error);
// Writes the table to path through a temporary file in the same folder and
// a rename, so a failed save leaves the old file whole. False, with *error
// set to a French text naming the file, when it could not be written.
bool SaveMaterialTable(const MaterialTableData& table, const std::string& path, std::string* error);

}  // namespace crvn::forms
