// The user-EEPROM views: value texts, what an edit writes (and that it
// shows back as typed), name copies and the refresh range.
#include "forms/eeprom/eeprom_values.h"

#include <gtest/gtest.h>

namespace crvn::forms {
namespace {

// The bytes are in the order the view reads them from the EEPROM copy. sep is the decimal
// separator used for real values.
struct TextCase {
  EepromView view;
  std::vector<uint8_t> bytes;
  char sep;
  std::vector<std::string> texts;
};

// For 8 and 16 bits the texts are unsigned, hex and signed. The 32-bit views give only decimal and
// hex. Each 16-bit word has its high byte first, and in 32 bits the low word comes first: 12 34 56
// 78 reads as 0x56781234. A real with bytes 00 00 3F C0 is the float 0x3FC00000, which is 1.5.
TEST(EepromValues, TextsOfEachView) {
  const TextCase cases[] = {
      {EepromView::k8Bits, {0xFF}, '.', {"255", "0xFF", "-1"}},
      {EepromView::k8Bits, {0x80}, '.', {"128", "0x80", "-128"}},
      {EepromView::k8Bits, {0x0A}, '.', {"10", "0x0A", "10"}},
      {EepromView::k16Bits, {0x12, 0x34}, '.', {"4660", "0x1234", "4660"}},
      {EepromView::k16Bits, {0x56, 0x78}, '.', {"22136", "0x5678", "22136"}},
      {EepromView::k16Bits, {0xFF, 0xFE}, '.', {"65534", "0xFFFE", "-2"}},
      {EepromView::k32Bits, {0x12, 0x34, 0x56, 0x78}, '.', {"1450709556", "0x56781234"}},
      {EepromView::k32Bits, {0xFF, 0xFF, 0xFF, 0xFF}, '.', {"-1", "0xFFFFFFFF"}},
      {EepromView::kReal, {0x00, 0x00, 0x3F, 0xC0}, ',', {"1,5"}},
      {EepromView::kReal, {0x00, 0x00, 0x3F, 0xC0}, '.', {"1.5"}},
      {EepromView::kReal, {0x0F, 0xDB, 0x40, 0x49}, '.', {"3.1415927"}},  // 8 significant digits
      {EepromView::kReal, {0x00, 0x00, 0x7F, 0xC0}, '.', {"NAN"}},
      {EepromView::kReal, {0x00, 0x00, 0xFF, 0x80}, '.', {"-INF"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    EXPECT_EQ(ValueTexts(c.view, c.bytes.data(), c.sep), c.texts);
  }
}

struct EditCase {
  EepromView view;
  int column;
  std::string text;
  char sep;
  EepromEdit::Action action;
  std::vector<uint8_t> bytes;
  std::string shown;
};

// Only column 1 is edited. "300" in 8 bits stores 300 mod 256 = 44, and blanks around " -1 " are
// ignored. Bad text clears an 8- or 16-bit cell, but sets a 32-bit or real cell to 0 and shows
// "0". A real accepts either separator and is shown with sep. Text beyond single precision also
// gives zero.
TEST(EepromValues, EditsWriteTheirBytesOrSayWhatTheCellBecomes) {
  using A = EepromEdit::Action;
  const EditCase cases[] = {
      {EepromView::k8Bits, 1, "300", '.', A::kWrite, {44}, ""},
      {EepromView::k8Bits, 1, " -1 ", '.', A::kWrite, {0xFF}, ""},
      {EepromView::k8Bits, 1, "abc", '.', A::kClear, {}, ""},
      {EepromView::k8Bits, 1, "99999999999", '.', A::kClear, {}, ""},
      {EepromView::k16Bits, 1, "258", '.', A::kWrite, {0x01, 0x02}, ""},
      {EepromView::k16Bits, 1, "-2", '.', A::kWrite, {0xFF, 0xFE}, ""},
      {EepromView::k16Bits, 1, "", '.', A::kClear, {}, ""},
      {EepromView::k32Bits, 1, "1450709556", '.', A::kWrite, {0x12, 0x34, 0x56, 0x78}, ""},
      {EepromView::k32Bits, 1, "abc", '.', A::kZero, {}, "0"},
      {EepromView::kReal, 1, "1.5", ',', A::kWrite, {0x00, 0x00, 0x3F, 0xC0}, "1,5"},
      {EepromView::kReal, 1, "1,5", '.', A::kWrite, {0x00, 0x00, 0x3F, 0xC0}, "1.5"},
      {EepromView::kReal, 1, "x", '.', A::kZero, {}, "0"},
      {EepromView::kReal, 1, "1e39", '.', A::kZero, {}, "0"},  // beyond single precision
      {EepromView::k8Bits, 4, "name", '.', A::kNothing, {}, ""},
      {EepromView::k16Bits, 2, "0x10", '.', A::kNothing, {}, ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.text);
    const EepromEdit e = EditValueCell(c.view, c.column, c.text, c.sep);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.bytes, c.bytes);
    EXPECT_EQ(e.shown, c.shown);
  }
}

// Column 1 text is parsed and written, then formatted back. The first value text must equal what
// was typed, so unsigned and signed entries and an eight-digit real all survive the round trip.
TEST(EepromValues, AnEditShowsBackAsTyped) {
  const std::pair<EepromView, std::string> typed[] = {
      {EepromView::k8Bits, "200"},          {EepromView::k16Bits, "65535"},
      {EepromView::k32Bits, "-123456789"},  {EepromView::k32Bits, "305419896"},
      {EepromView::kReal, "-2,5"},          {EepromView::kReal, "3,1415927"},
  };
  for (const auto& [view, text] : typed) {
    SCOPED_TRACE(text);
    const EepromEdit e = EditValueCell(view, 1, text, ',');
    ASSERT_EQ(e.action, EepromEdit::Action::kWrite);
    EXPECT_EQ(ValueTexts(view, e.bytes.data(), ',')[0], text);
  }
}

// A 16-bit entry n covers 8-bit entries 2n and 2n+1, with the high byte first, hence (HI16) at
// index 14 for n = 7. A 32-bit entry covers 16-bit entries 2n and 2n+1 with the low word first, so
// (LO32) comes before (HI32). The 8-bit and real views give no copies.
TEST(EepromValues, NamesCopyFromTheWiderViews) {
  const auto from16 = NameCopies(EepromView::k16Bits, 7, "Speed");
  ASSERT_EQ(from16.size(), 2u);
  EXPECT_EQ(from16[0].view, EepromView::k8Bits);
  EXPECT_EQ(from16[0].index, 14);
  EXPECT_EQ(from16[0].name, "(HI16) Speed");
  EXPECT_EQ(from16[1].index, 15);
  EXPECT_EQ(from16[1].name, "(LO16) Speed");
  const auto from32 = NameCopies(EepromView::k32Bits, 1, "Pos");
  ASSERT_EQ(from32.size(), 2u);
  EXPECT_EQ(from32[0].view, EepromView::k16Bits);
  EXPECT_EQ(from32[0].index, 2);
  EXPECT_EQ(from32[0].name, "(LO32) Pos");
  EXPECT_EQ(from32[1].index, 3);
  EXPECT_EQ(from32[1].name, "(HI32) Pos");
  EXPECT_TRUE(NameCopies(EepromView::k8Bits, 1, "x").empty());
  EXPECT_TRUE(NameCopies(EepromView::kReal, 1, "x").empty());
}

// top is the 1-based first row. The range starts at (top-1) times the entry width and spans rows +
// 1 entries, capped at 1024. For 16-bit top 500: from 998, and 998 + 21*2 = 1040 is cut to 1024.
// For real top 3 with 10 rows: 8 + 11*4 = 52.
TEST(EepromValues, RefreshRangeCoversTheRowsInViewAndStopsAtTheWindowsEnd) {
  struct Case {
    EepromView view;
    int top, rows, from, to;
  };
  const Case cases[] = {
      {EepromView::k8Bits, 1, 20, 0, 21},
      {EepromView::k8Bits, 1005, 20, 1004, 1024},  // scrolled to the bottom
      {EepromView::k16Bits, 1, 20, 0, 42},
      {EepromView::k16Bits, 500, 20, 998, 1024},
      {EepromView::k32Bits, 250, 20, 996, 1024},
      {EepromView::kReal, 3, 10, 8, 52},
  };
  for (const Case& c : cases) {
    const ByteRange r = RefreshRange(c.view, c.top, c.rows);
    EXPECT_EQ(r.from, c.from) << c.top;
    EXPECT_EQ(r.to, c.to) << c.top;
  }
}

}  // namespace
}  // namespace crvn::forms
