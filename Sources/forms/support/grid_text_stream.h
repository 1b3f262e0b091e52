// The text form in which a string grid saves and loads its cells (the
// material tables and the sections of a user-EEPROM file):
//   line 1      "<columns>,<rows>"
//   per column  "cw <c>,<width>"
//   per cell    "<c>,<r>,<text>" for each non-empty cell, row by row
// A text holding a carriage return is stored with CR, LF and NUL replaced by
// the characters 9, 8 and 1; a read reverses that when the text holds a 8.
// Texts are UTF-8 here; the encodings are those of the files.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms {

struct GridSection {
  int columns = 0;
  int rows = 0;
  struct Width {
    int column;
    int width;
  };
  std::vector<Width> widths;  // as written / as read, in order
  struct Cell {
    int column;
    int row;
    std::string text;  // UTF-8, decoded
  };
  std::vector<Cell> cells;  // row by row, then column by column
};

// The section's lines in UTF-16 LE, each ended by CR LF, without a BOM.
std::string EncodeGridSectionUtf16Le(const GridSection& section);
// A whole grid file: BOM FF FE, then the section.
std::string EncodeGridFileUtf16Le(const GridSection& section);

// Reads one section of UTF-16 LE lines (no BOM) from bytes at *offset: the
// count line, then "cw" and cell lines until the end or the first line that
// is neither (that line stays: *offset points at it). False when the count
// line is missing or malformed (*offset unchanged).
bool DecodeGridSectionUtf16Le(std::string_view bytes, size_t* offset, GridSection* out);
// Reads a whole grid file: the encoding from its BOM (UTF-16 LE, UTF-16 BE,
// UTF-8), the host's ANSI code page (CP1252) without one; lines end in CR LF,
// LF or CR. A count line that is malformed leaves columns and rows 0; cell
// and "cw" lines whose numbers are not decimal integers are skipped.
GridSection DecodeGridFile(std::string_view bytes);

}  // namespace crvn::forms
