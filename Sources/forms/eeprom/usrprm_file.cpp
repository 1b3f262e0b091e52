// Writing and reading the user-EEPROM editor's *.UsrPrm files.
#include "forms/eeprom/usrprm_file.h"

#include <algorithm>
#include <cstdint>

#include "forms/eeprom/eeprom_values.h"

namespace crvn::forms {
namespace {

// The format mark is the only header integer that DecodeUsrPrm checks; the 1 and the size written
// after it are skipped on reading.
constexpr int32_t kFormatMark = 2;

// Writes v little-endian, lowest byte first, so 1024 becomes 00 04 00 00; a negative value goes
// out as its two's-complement bits.
void PutInt32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The caller must make sure that at + 4 <= bytes.size(); DecodeUsrPrm checks for at least 12 bytes
// before reading at 0.
int32_t GetInt32(std::string_view bytes, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

// Keeps what fits the grid.
void DropOutside(GridSection& s) {
  // Removes the widths and cells whose column lies outside [0, columns) or whose row lies outside
  // [0, rows), so a file cannot place text beyond the grid.
  const int columns = s.columns, rows = s.rows;
  s.widths.erase(std::remove_if(s.widths.begin(), s.widths.end(),
                                [&](const GridSection::Width& w) { return w.column < 0 || w.column >= columns; }),
                 s.widths.end());
  s.cells.erase(std::remove_if(s.cells.begin(), s.cells.end(),
                               [&](const GridSection::Cell& c) {
                                 return c.column < 0 || c.column >= columns || c.row < 0 || c.row >= rows;
                               }),
                s.cells.end());
}

}  // namespace

std::string EncodeUsrPrm(const UsrPrmSections& sections) {
  std::string out;
  // These three integers form the 12-byte header that DecodeUsrPrm steps over before the first
  // section.
  PutInt32(out, kFormatMark);
  PutInt32(out, 1);
  PutInt32(out, kUserEepromSize);
  for (const GridSection& s : sections) out += EncodeGridSectionUtf16Le(s);
  return out;
}

bool DecodeUsrPrm(std::string_view bytes, UsrPrmSections* out, std::string* error) {
  if (bytes.size() < 12 || GetInt32(bytes, 0) != kFormatMark) {
    *error = "Ce fichier n'est pas un fichier de mémoire utilisateur Corvane.";
    return false;
  }
  // The decoder moves offset past each section, so the four sections must appear in view order.
  size_t offset = 12;
  UsrPrmSections sections;
  for (size_t v = 0; v < sections.size(); ++v) {
    const EepromViewShape& shape = ShapeOf(kEepromViews[v]);
    GridSection& s = sections[v];
    // rows must be values + 1 because the grid has a header row above its values; a failed decode
    // and a wrong shape both give the same message.
    if (!DecodeGridSectionUtf16Le(bytes, &offset, &s) || s.columns != shape.columns ||
        s.rows != shape.values + 1) {
      *error = "Fichier refusé : la grille " + std::to_string(v + 1) + " n'a pas " + std::to_string(shape.columns) +
               " colonnes et " + std::to_string(shape.values + 1) + " lignes.";
      return false;
    }
    DropOutside(s);
  }
  *out = std::move(sections);
  return true;
}

}  // namespace crvn::forms
