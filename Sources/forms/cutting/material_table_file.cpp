// Reading and writing a material table through the grid text stream.
#include "forms/cutting/material_table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "forms/support/grid_text_stream.h"
#include "forms/support/system_error_text.h"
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

std::string WriteErrorText(const std::string& path, int err) {
  return "Erreur d'écriture du fichier " + path + " : " + SystemErrorText(err) + ".";
}

}  // namespace

MaterialTableData DecodeMaterialTable(MaterialKind kind, std::string_view bytes) {
  const GridSection section = DecodeGridFile(bytes);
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

bool LoadMaterialTable(MaterialKind kind, const std::string& path, MaterialTableData* table, std::string* error) {
  *table = EmptyMaterialTable(kind);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    *error = "Erreur de lecture du fichier " + path + " : " + SystemErrorText(errno) + ".";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "Erreur de lecture du fichier " + path;
    return false;
  }
  std::string bytes;
  bytes.resize(kMaxMaterialFileBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kMaxMaterialFileBytes) {
    *error = "Fichier trop volumineux : " + path;
    return false;
  }
  *table = DecodeMaterialTable(kind, bytes);
  return true;
}

bool SaveMaterialTable(const MaterialTableData& table, const std::string& path, std::string* error) {
  int err = 0;
  if (platform::ReplaceFileContents(path, EncodeMaterialTable(table), &err)) return true;
  *error = WriteErrorText(path, err);
  return false;
}

}  // namespace crvn::forms
