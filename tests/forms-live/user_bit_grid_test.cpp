// The user-bit grid's addresses, headers, area layout and requests.
#include <gtest/gtest.h>

#include "forms/user_bits/user_bit_grid.h"

namespace crvn::forms {
namespace {

// Each of the 12 columns holds 8 consecutive addresses from 320: column 2, row 3 is 320 + 8 + 2 =
// 330, and column 12, row 8 is 320 + 88 + 7 = 415.
TEST(UserBitGrid, AddressesRunFrom320To415) {
  EXPECT_EQ(UserBitAddress(1, 1), 320);
  EXPECT_EQ(UserBitAddress(12, 8), 415);
  EXPECT_EQ(UserBitAddress(2, 3), 330);
  EXPECT_EQ(UserBitHeaderText(12, 0), "408");
  EXPECT_EQ(UserBitHeaderText(1, 0), "320");
  EXPECT_EQ(UserBitHeaderText(0, 8), "7");
  EXPECT_EQ(UserBitHeaderText(0, 0), "");
  // A body cell has no header text, so the result tests false.
  EXPECT_FALSE(UserBitHeaderText(3, 3));
  for (int c : {0, 13}) EXPECT_FALSE(IsUserBitCell(c, 1));
  for (int r : {0, 9}) EXPECT_FALSE(IsUserBitCell(1, r));
  EXPECT_TRUE(IsUserBitCell(12, 8));
}

// Byte 0 feeds column 12 and byte 11 feeds column 1, and bit b is row b + 1, so bit 7 of byte 11
// lands at column 1, row 8.
TEST(UserBitGrid, AreaBytesFillColumnsFromTheRight) {
  std::array<uint8_t, kUserBitAreaBytes> area{};
  area[0] = 0x01;  // addresses 408 to 415: bit 0 is 408
  area[11] = 0x80; // addresses 320 to 327: bit 7 is 327
  int ones = 0;
  for (int c = 1; c < kUserBitColumns; ++c) {
    for (int r = 1; r < kUserBitRows; ++r) {
      if (std::string(UserBitText(area, c, r)) == "1") {
        ++ones;
        EXPECT_TRUE(UserBitAddress(c, r) == 408 || UserBitAddress(c, r) == 327) << c << "," << r;
      }
    }
  }
  EXPECT_EQ(ones, 2);
  EXPECT_EQ(CellOfAreaBit(0, 0).column, 12);
  EXPECT_EQ(CellOfAreaBit(0, 0).row, 1);
  EXPECT_EQ(CellOfAreaBit(11, 7).column, 1);
  EXPECT_EQ(CellOfAreaBit(11, 7).row, 8);
  EXPECT_STREQ(UserBitText(area, 0, 1), "");
}

TEST(UserBitGrid, KeysAndDoubleClickPickTheNewValue) {
  struct Row {
    char key;
    const char* shown;
    std::optional<uint8_t> value;
  };
  // Space flips the shown value, and an empty cell flips like "1"; '0' and '1' set the value
  // directly; other keys write nothing.
  const Row rows[] = {
      {' ', "0", 1}, {' ', "1", 0}, {' ', "", 0},  // an empty cell toggles to 0
      {'0', "1", 0}, {'1', "1", 1}, {'x', "0", std::nullopt}, {'\r', "1", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(KeyValue(r.key, r.shown), r.value) << r.key << r.shown;
  EXPECT_EQ(ToggledValue("1"), 0);
  EXPECT_EQ(ToggledValue("0"), 1);
}

// Address 330 is 0x014A: its high byte comes first, then its low byte, then the value, and the
// fourth byte stays 0.
TEST(UserBitGrid, WriteRequestCarriesAddressHighLowAndValue) {
  const auto area = BitWriteRequest(330, 1);
  EXPECT_EQ(area[0], 0x01);
  EXPECT_EQ(area[1], 0x4A);
  EXPECT_EQ(area[2], 1);
  EXPECT_EQ(area[3], 0);
}

}  // namespace
}  // namespace crvn::forms
