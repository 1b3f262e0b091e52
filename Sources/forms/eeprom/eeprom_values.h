// The user-EEPROM editor's four views of the board's 1,024 user bytes:
// their shapes, the texts of a value, what an edit writes, the name copies
// between views and the range of bytes a refresh reads. Plain data and
// functions; the window binds them to its grids.
//
// Byte order: a 16-bit value is b0 b1, most significant first; a 32-bit or
// float value is two such words, the lower-addressed one the low half
// (b2 b3 b0 b1, most significant first). An edit writes its bytes in that
// same order, so a value shows back as it was typed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms {

inline constexpr int kUserEepromBase = 3128;  // board address of offset 0
inline constexpr int kUserEepromSize = 1024;

// In tab order.
enum class EepromView { k8Bits, k16Bits, k32Bits, kReal };
inline constexpr std::array<EepromView, 4> kEepromViews = {EepromView::k8Bits, EepromView::k16Bits,
                                                           EepromView::k32Bits, EepromView::kReal};

struct EepromViewShape {
  int values;         // rows below the title row
  int value_bytes;    // bytes per value
  int columns;        // index column included
  int name_column;    // "Nom"
  std::vector<int> widths;
  std::vector<std::string> titles;  // column 0's title is empty
};
const EepromViewShape& ShapeOf(EepromView view);

// The value cells (columns 1 .. name column - 1) of the value whose bytes
// start at bytes (value_bytes of them). Float texts use the separator sep.
std::vector<std::string> ValueTexts(EepromView view, const uint8_t* bytes, char sep);

// A decimal integer with an optional sign and blanks around it, within the
// signed 32-bit range.
bool ParseEepromInteger(std::string_view text, int32_t* out);

// What ending an edit of a value cell does.
struct EepromEdit {
  enum class Action {
    kWrite,    // write bytes at the value's first offset
    kClear,    // not an integer: empty the cell (the next refresh shows the board)
    kZero,     // not a number in the 32-bit or float view: the cell becomes "0"
    kNothing,  // a cell that writes nothing
  };
  Action action = Action::kNothing;
  std::vector<uint8_t> bytes;
  std::string shown;  // the float view's text after the separators are made sep
};
EepromEdit EditValueCell(EepromView view, int column, std::string_view text, char sep);

// Name copies made when the name of index changes in view: the 16-bit view
// names offsets 2i and 2i + 1 "(HI16) " and "(LO16) " in the 8-bit view; the
// 32-bit view names indexes 2i and 2i + 1 "(LO32) " and "(HI32) " in the
// 16-bit view. The other views copy nothing.
struct NameCopy {
  EepromView view;
  int index;
  std::string name;
};
std::vector<NameCopy> NameCopies(EepromView view, int index, const std::string& name);

// The bytes [from, to) a refresh reads for the rows in view: from the value
// before the first row in view (top_row >= 1) to the one after the last row
// fully in view, never past the window.
struct ByteRange {
  int from;
  int to;
};
ByteRange RefreshRange(EepromView view, int top_row, int rows_in_view);

}  // namespace crvn::forms
