// Value texts, edits, name copies and refresh ranges of the user-EEPROM
// editor's views.
#include "forms/eeprom/eeprom_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "forms/support/lenient_number.h"

namespace crvn::forms {
namespace {

// The result is zero-padded to digits upper-case hex digits after "0x". For example, Hex(0xC8, 2)
// gives "0xC8" and Hex(5, 4) gives "0x0005". The buffer holds "0x", eight digits and the
// terminator.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The first byte is the high one, so {0x12, 0x34} gives 0x1234.
uint32_t Word16(const uint8_t* b) { return static_cast<uint32_t>(b[0]) << 8 | b[1]; }
// The word at b + 2 is the high half. For example, {0x12, 0x34, 0x56, 0x78} gives 0x56781234.
uint32_t Word32(const uint8_t* b) { return Word16(b + 2) << 16 | Word16(b); }

// The bytes of a 32-bit pattern in the order the views read them.
std::vector<uint8_t> Bytes32(uint32_t p) {
  // This is the inverse of Word32: 0x56781234 gives {0x12, 0x34, 0x56, 0x78}, so a written value
  // reads back unchanged.
  return {static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24),
          static_cast<uint8_t>(p >> 16)};
}

// The pattern's bits are reinterpreted as a float through memcpy.
float FloatOf(uint32_t pattern) {
  float f;
  std::memcpy(&f, &pattern, sizeof f);
  return f;
}

// NaN and infinities get fixed texts. Any other value is formatted with 8 significant digits and
// the separator sep.
std::string RealText(float f, char sep) {
  if (std::isnan(f)) return "NAN";
  if (std::isinf(f)) return f > 0 ? "INF" : "-INF";
  return FormatGeneral(f, 8, sep);
}

EepromEdit Write(std::vector<uint8_t> bytes) {
  EepromEdit e;
  e.action = EepromEdit::Action::kWrite;
  e.bytes = std::move(bytes);
  return e;
}

// A failed edit in the 32-bit or float view puts "0" in the cell. In the 8-bit and 16-bit views it
// empties the cell. Nothing is written to the board in either case.
EepromEdit Failed(EepromView view) {
  EepromEdit e;
  const bool wide = view == EepromView::k32Bits || view == EepromView::kReal;
  e.action = wide ? EepromEdit::Action::kZero : EepromEdit::Action::kClear;
  e.shown = wide ? "0" : "";
  return e;
}

// Both '.' and ',' become sep, so "1.5" and "1,5" parse alike. The normalised text is what the
// cell then shows.
EepromEdit EditReal(std::string_view text, char sep) {
  std::string shown(text);
  std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '.' || c == ','; }, sep);
  double value = 0;
  // A value beyond the float range fails here rather than being written as an infinity.
  if (!TryLenientStrToFloat(shown, &value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    return Failed(EepromView::kReal);
  }
  const float f = static_cast<float>(value);
  uint32_t pattern;
  std::memcpy(&pattern, &f, sizeof pattern);
  EepromEdit e = Write(Bytes32(pattern));
  e.shown = shown;
  return e;
}

}  // namespace

// The table is indexed in enum order. In each view, values times value_bytes gives 1,024, for
// example 512 × 2.
const EepromViewShape& ShapeOf(EepromView view) {
  static const EepromViewShape shapes[4] = {
      {1024, 1, 5, 4, {64, 64, 64, 64, 268}, {"", "Decimal", "Hexa", "Signé", "Nom"}},
      {512, 2, 5, 4, {64, 64, 71, 64, 261}, {"", "Decimal", "Hexa", "Signé", "Nom"}},
      {256, 4, 4, 3, {64, 70, 88, 307}, {"", "Signé", "Hexa", "Nom"}},
      {256, 4, 3, 2, {64, 97, 364}, {"", "Réel", "Nom"}},
  };
  return shapes[static_cast<int>(view)];
}

// The texts fill columns 1 onward. For the 8-bit byte 0xC8, they are "200", "0xC8" and "-56". The
// 32-bit view has no unsigned column, and the float view has one text.
std::vector<std::string> ValueTexts(EepromView view, const uint8_t* b, char sep) {
  switch (view) {
    case EepromView::k8Bits:
      return {std::to_string(b[0]), Hex(b[0], 2), std::to_string(static_cast<int8_t>(b[0]))};
    case EepromView::k16Bits: {
      const uint32_t w = Word16(b);
      return {std::to_string(w), Hex(w, 4), std::to_string(static_cast<int16_t>(w))};
    }
    case EepromView::k32Bits: {
      const uint32_t w = Word32(b);
      return {std::to_string(static_cast<int32_t>(w)), Hex(w, 8)};
    }
    case EepromView::kReal:
      return {RealText(FloatOf(Word32(b)), sep)};
  }
  // This is reached only by a value outside the four enumerators.
  return {};
}

bool ParseEepromInteger(std::string_view text, int32_t* out) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // The bound 2^31 lets "-2147483648" through and keeps the int64 far from overflow on long
    // digit strings.
    if (magnitude > 0x80000000LL) return false;
  }
  // "2147483648" passes the loop but fails here, since only the negative side reaches 2^31.
  if (!negative && magnitude > 0x7FFFFFFFLL) return false;
  *out = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// Only column 1 ("Decimal", or "Réel" in the float view) writes; any other column gives kNothing.
// An integer is cut to the view's width. For example, 300 in the 8-bit view writes 44, and -1
// writes 255.
EepromEdit EditValueCell(EepromView view, int column, std::string_view text, char sep) {
  if (column != 1) return {};
  if (view == EepromView::kReal) return EditReal(text, sep);
  int32_t v = 0;
  if (!ParseEepromInteger(text, &v)) return Failed(view);
  const auto u = static_cast<uint32_t>(v);
  switch (view) {
    case EepromView::k8Bits:
      return Write({static_cast<uint8_t>(u)});
    case EepromView::k16Bits:
      return Write({static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)});
    case EepromView::k32Bits:
      return Write(Bytes32(u));
    case EepromView::kReal:
      break;
  }
  return {};
}

std::vector<NameCopy> NameCopies(EepromView view, int index, const std::string& name) {
  switch (view) {
    case EepromView::k16Bits:
      return {{EepromView::k8Bits, 2 * index, "(HI16) " + name}, {EepromView::k8Bits, 2 * index + 1, "(LO16) " + name}};
    case EepromView::k32Bits:
      return {{EepromView::k16Bits, 2 * index, "(LO32) " + name},
              {EepromView::k16Bits, 2 * index + 1, "(HI32) " + name}};
    default:
      return {};
  }
}

// For example, with the 16-bit view (w = 2), top_row 5 and 10 rows in view, from = 4 × 2 = 8 and
// to = 15 × 2 = 30. That covers indexes 4 to 14, one row past the last one in view. A negative row
// count counts as 0.
ByteRange RefreshRange(EepromView view, int top_row, int rows_in_view) {
  const int w = ShapeOf(view).value_bytes;
  const int from = std::clamp((top_row - 1) * w, 0, kUserEepromSize);
  const int to = std::clamp((top_row + std::max(rows_in_view, 0)) * w, from, kUserEepromSize);
  return {from, to};
}

}  // namespace crvn::forms
