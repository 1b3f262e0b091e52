// The *.UsrPrm file: its bytes, its round trip and the files it refuses.
#include "forms/eeprom/usrprm_file.h"

#include <gtest/gtest.h>

#include "forms/eeprom/eeprom_values.h"

namespace crvn::forms {
namespace {

// UTF-16 LE bytes of a text of UTF-16 code units.
std::string Le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Builds the four sections from the views' shapes. Each section gets one width per column and a
// title in row 0 for every column from 1 on. Rows is one more than the shape's value count, so row
// 0 holds the titles and values start at row 1.
UsrPrmSections SmallSections() {
  UsrPrmSections s;
  for (size_t v = 0; v < s.size(); ++v) {
    const EepromViewShape& shape = ShapeOf(kEepromViews[v]);
    s[v].columns = shape.columns;
    s[v].rows = shape.values + 1;
    for (int c = 0; c < shape.columns; ++c) s[v].widths.push_back({c, shape.widths[c]});
    for (int c = 1; c < shape.columns; ++c) s[v].cells.push_back({c, 0, shape.titles[c]});
  }
  // Only the first section gets value cells, all in row 1, so the round trip checks cells that
  // follow the titles.
  s[0].cells.push_back({0, 1, "0"});
  s[0].cells.push_back({1, 1, "18"});
  s[0].cells.push_back({4, 1, "Vitesse"});
  return s;
}

TEST(UsrPrmFile, BytesAreTheHeaderAndTheFourGridSections) {
  const std::string bytes = EncodeUsrPrm(SmallSections());
  // The first 12 bytes are compared raw; the refusal test shows that changing byte 0 alone makes
  // the file unreadable.
  const std::string header("\x02\0\0\0\x01\0\0\0\x00\x04\0\0", 12);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 12), header);
  const std::u16string expected =
      u"5,1025\r\ncw 0,64\r\ncw 1,64\r\ncw 2,64\r\ncw 3,64\r\ncw 4,268\r\n"
      u"1,0,Decimal\r\n2,0,Hexa\r\n3,0,Sign\u00e9\r\n4,0,Nom\r\n0,1,0\r\n1,1,18\r\n4,1,Vitesse\r\n"
      u"5,513\r\ncw 0,64\r\ncw 1,64\r\ncw 2,71\r\ncw 3,64\r\ncw 4,261\r\n"
      u"1,0,Decimal\r\n2,0,Hexa\r\n3,0,Sign\u00e9\r\n4,0,Nom\r\n"
      u"4,257\r\ncw 0,64\r\ncw 1,70\r\ncw 2,88\r\ncw 3,307\r\n1,0,Sign\u00e9\r\n2,0,Hexa\r\n3,0,Nom\r\n"
      u"3,257\r\ncw 0,64\r\ncw 1,97\r\ncw 2,364\r\n1,0,R\u00e9el\r\n2,0,Nom\r\n";
  EXPECT_EQ(bytes.substr(12), Le(expected));

  UsrPrmSections back;
  std::string error;
  ASSERT_TRUE(DecodeUsrPrm(bytes, &back, &error)) << error;
  // The round trip is checked by the row count and cell count of each section, plus the text of
  // the last cell.
  for (size_t v = 0; v < back.size(); ++v) {
    EXPECT_EQ(back[v].rows, SmallSections()[v].rows);
    EXPECT_EQ(back[v].cells.size(), SmallSections()[v].cells.size());
  }
  EXPECT_EQ(back[0].cells.back().text, "Vitesse");
}

TEST(UsrPrmFile, RefusesFilesThatAreNotThisWindowsOwn) {
  const std::string good = EncodeUsrPrm(SmallSections());
  UsrPrmSections wrong_rows = SmallSections();
  wrong_rows[1].rows = 512;
  UsrPrmSections wrong_columns = SmallSections();
  wrong_columns[3].columns = 4;
  std::string mark1 = good;
  mark1[0] = 1;
  // Refused in turn: a changed first byte, a header cut at 11 bytes, a header with no section, a
  // row count or column count that is not the view's own, and half a file.
  const std::string refused[] = {
      mark1,
      good.substr(0, 11),
      good.substr(0, 12),
      EncodeUsrPrm(wrong_rows),
      EncodeUsrPrm(wrong_columns),
      good.substr(0, good.size() / 2),  // the last sections missing
  };
  for (const std::string& bytes : refused) {
    UsrPrmSections out;
    std::string error;
    EXPECT_FALSE(DecodeUsrPrm(bytes, &out, &error));
    EXPECT_FALSE(error.empty());
  }
}

// Column 9 is past the third section's four columns and row 300 is past its 257 rows; such cells
// are dropped on reading while the file is still accepted.
TEST(UsrPrmFile, DropsCellsOutsideTheGrid) {
  UsrPrmSections s = SmallSections();
  s[2].cells.push_back({9, 1, "far"});
  s[2].cells.push_back({1, 300, "low"});
  UsrPrmSections back;
  std::string error;
  ASSERT_TRUE(DecodeUsrPrm(EncodeUsrPrm(s), &back, &error)) << error;
  EXPECT_EQ(back[2].cells.size(), SmallSections()[2].cells.size());
}

}  // namespace
}  // namespace crvn::forms
