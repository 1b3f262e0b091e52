// Fuzz target of the material table reader: any bytes give a table of 14
// columns by 99 rows with the design headers, the row numbers, "Y" or "N"
// in every check cell and one line per cell, and what it writes reads back
// to the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/cutting/material_table_file.h"

namespace {

void CheckShape(crvn::forms::MaterialKind kind, const crvn::forms::MaterialTableData& t) {
  using namespace crvn::forms;
  for (int c = 0; c < kMaterialColumns; ++c) {
    if (t.cell(c, 0) != MaterialHeaderCell(kind, c)) std::abort();
  }
  for (int r = 1; r <= kLastMaterialRow; ++r) {
    if (t.cell(kColNumber, r) != std::to_string(r)) std::abort();
    for (int c = 0; c < kMaterialColumns; ++c) {
      const std::string& text = t.cell(c, r);
      if (IsMaterialCheckColumn(c) && text != "Y" && text != "N") std::abort();
      if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MaterialKind kind = size % 2 ? MaterialKind::kPlasma : MaterialKind::kOxyFuel;
  const MaterialTableData table = DecodeMaterialTable(kind, bytes);
  CheckShape(kind, table);
  // Once written, a table reads back as it was, but for the texts that hold
  // a character 8, which the stream takes as an encoded line break.
  const MaterialTableData once = DecodeMaterialTable(kind, EncodeMaterialTable(table));
  if (once.widths != table.widths) std::abort();
  for (int r = 0; r < kMaterialRows; ++r) {
    for (int c = 0; c < kMaterialColumns; ++c) {
      const std::string& text = table.cell(c, r);
      if (text.find('\x08') == std::string::npos && once.cell(c, r) != text) std::abort();
    }
  }
  (void)MaterialEntries(table);
  for (const MaterialEntryItem& e : MaterialEntries(table)) {
    if (MaterialRowOfEntry(e.text) != e.row) std::abort();
  }
  return 0;
}
