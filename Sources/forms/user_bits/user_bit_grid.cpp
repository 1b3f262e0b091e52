// The user-bit grid's addresses, texts and requests.
#include "forms/user_bits/user_bit_grid.h"

namespace crvn::forms {

// Maps a grid cell to a board address by its column and row; for example, column 1 row 1 gives 311
// + 8 + 1 = 320, column 12 row 8 gives 311 + 96 + 8 = 415, and the corner cell gives 311.
int UserBitAddress(int column, int row) { return 311 + 8 * column + row; }

bool IsUserBitCell(int column, int row) {
  return column >= 1 && column < kUserBitColumns && row >= 1 && row < kUserBitRows;
}

std::optional<std::string> UserBitHeaderText(int column, int row) {
  if (row == 0 && column == 0) return std::string();
  // Each column header shows the address of that column's row-1 bit: column 1 shows 320, column 12
  // shows 320 + 88 = 408.
  if (row == 0 && column > 0 && column < kUserBitColumns) return std::to_string(kFirstUserBit + 8 * (column - 1));
  if (column == 0 && row > 0 && row < kUserBitRows) return std::to_string(row - 1);
  return std::nullopt;
}

UserBitCell CellOfAreaBit(int byte, int bit) { return {12 - byte, bit + 1}; }

const char* UserBitText(const std::array<uint8_t, kUserBitAreaBytes>& area, int column, int row) {
  if (!IsUserBitCell(column, row)) return "";
  // Area bytes run right to left: byte 0 is shown in column 12, byte 11 in column 1.
  const int byte = 12 - column;
  const int bit = row - 1;
  // Row 1 tests mask bit 0 and row 8 tests bit 7.
  return ((area[static_cast<size_t>(byte)] >> bit) & 1u) != 0 ? "1" : "0";
}

uint8_t ToggledValue(const std::string& shown) { return shown == "0" ? 1 : 0; }

std::optional<uint8_t> KeyValue(char key, const std::string& shown) {
  switch (key) {
    case ' ':
      return ToggledValue(shown);
    case '0':
      return 0;
    case '1':
      return 1;
    default:
      return std::nullopt;
  }
}

std::array<uint8_t, kUserBitAreaBytes> BitWriteRequest(int address, uint8_t value) {
  std::array<uint8_t, kUserBitAreaBytes> area{};
  // For address 415 (0x019F) this gives area[0] = 0x01 and area[1] = 0x9F; bytes 3 to 11 stay
  // zero.
  area[0] = static_cast<uint8_t>((address >> 8) & 0xFF);
  area[1] = static_cast<uint8_t>(address & 0xFF);
  area[2] = value;
  return area;
}

}  // namespace crvn::forms
