// Reading and writing a material table through the grid text stream.
#include "forms/cutting/material_table_file.h"

#include "forms/support/grid_text_stream.h"
#include "forms/support/system_error_text.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace crvn::forms {
namespace {

// A cell holds one line: what a decoded text holds after its first line
// break is dropped.
std::string FirstLine(std::string text) {
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The size line bounds the cells read when it is sane; a zero, negative or
// oversized count is ignored.
int Bound(int count, int table_size) { return count > 0 && count <= table_size ? count : table_size; }

constexpr int kMaxColumnWidth = 4096;

std::string ReadErrorText(const std::string& path, int err) {
  return "Erreur de lecture du fichier " + path + " : " + SystemErrorText(err) + ".";
}

std::string WriteErrorText(const std::string& path, int err) {
  return "Erreur d'écriture du fichier " + path + " : " + SystemErrorText(err) + ".";
}

// The table a file's section gives, as DecodeMaterialTable says.
MaterialTableData TableOf(MaterialKind kind, const GridSection& section) {
  const int columns = Bound(section.columns, kMaterialColumns);
  const int rows = Bound(section.rows, kMaterialRows);
  MaterialTableData table;
  for (const GridSection::Width& w : section.widths) {
    if (w.column >= 0 && w.column < columns && w.width >= 0 && w.width <= kMaxColumnWidth) {
      table.widths[w.column] = w.width;
    }
  }
  for (const GridSection::Cell& c : section.cells) {
    if (c.column >= 0 && c.column < columns && c.row >= 0 && c.row < rows) {
      table.cell(c.column, c.row) = FirstLine(c.text);
    }
  }
  RestoreMaterialHeaders(kind, &table);
  RenumberRows(&table);
  NormaliseCheckCells(&table);
  return table;
}

}  // namespace

MaterialTableData DecodeMaterialTable(MaterialKind kind, std::string_view bytes) {
  return TableOf(kind, DecodeGridFile(bytes));
}

std::string EncodeMaterialTable(const MaterialTableData& table) {
  GridSection section;
  section.columns = kMaterialColumns;
  section.rows = kMaterialRows;
  for (int c = 0; c < kMaterialColumns; ++c) section.widths.push_back({c, table.widths[c]});
  for (int r = 0; r < kMaterialRows; ++r) {
    for (int c = 0; c < kMaterialColumns; ++c) {
      const std::string& text = table.cell(c, r);
      if (!text.empty()) section.cells.push_back({c, r, text});
    }
  }
  return EncodeGridFileUtf16Le(section);
}

MaterialFileLoad LoadMaterialTable(MaterialKind kind, const std::string& path, MaterialTableData* table,
                                   std::string* error) {
  *table = EmptyMaterialTable(kind);
  std::string bytes;
  int err = 0;
  switch (platform::ReadRegularFile(path, kMaxMaterialFileBytes, &bytes, &err)) {
    case platform::FileReadState::kRead: break;
    case platform::FileReadState::kMissing: return MaterialFileLoad::kRead;
    case platform::FileReadState::kTooLarge:
      *error = "Fichier trop volumineux : " + path;
      return MaterialFileLoad::kNotWhole;
    case platform::FileReadState::kNotRegular:
      *error = ReadErrorText(path, err);
      return MaterialFileLoad::kRefused;
    case platform::FileReadState::kUnreadable:
      *error = ReadErrorText(path, err);
      return MaterialFileLoad::kNotWhole;
  }
  const GridSection section = DecodeGridFile(bytes);
  *table = TableOf(kind, section);
  // Bytes without a size line of their own (binary, cut, another program's
  // file): the table shows what could be read of them.
  if (!bytes.empty() && (section.columns <= 0 || section.rows <= 0)) {
    *error = "File contains no data or corrupt file " + path;
    return MaterialFileLoad::kNotWhole;
  }
  return MaterialFileLoad::kRead;
}

bool SaveMaterialTable(const MaterialTableData& table, const std::string& path, std::string* error) {
  int err = 0;
  if (platform::ReplaceFileContents(path, EncodeMaterialTable(table), &err)) return true;
  *error = WriteErrorText(path, err);
  return false;
}

}  // namespace crvn::forms
