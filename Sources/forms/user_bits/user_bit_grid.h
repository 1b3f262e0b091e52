// The user-bit editor's grid as data: 12 columns of 8 bits for the board's
// user bits at addresses 320 to 415, the headers, where each bit of the
// 12-byte area read by _CRVN_MBControl kind 1 is shown, and the request of
// a kind-2 write of one bit.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace crvn::forms {

constexpr int kUserBitColumns = 13;  // header column, then 12 data columns
constexpr int kUserBitRows = 9;      // header row, then bits 0 to 7
constexpr int kUserBitAreaBytes = 12;
constexpr int kFirstUserBit = 320;
constexpr int kLastUserBit = 415;

// Cell backgrounds, 0xBBGGRR as the control model's Color.
constexpr uint32_t kUserBitSetColour = 0x0000FF;    // red
constexpr uint32_t kUserBitClearColour = 0x2F6B55;  // dark olive green

// 311 + 8 x column + row: the formula the grid applies to any cell (the
// address hint uses it for header cells too).
int UserBitAddress(int column, int row);
// True for a cell that stands for a bit (column and row at least 1).
bool IsUserBitCell(int column, int row);
// The fixed text of a header cell ("320" .. "408" in row 0, "0" .. "7" in
// column 0, "" in the corner); nothing for a data cell.
std::optional<std::string> UserBitHeaderText(int column, int row);

// Where bit b of area byte k is shown: column 12 - k, row b + 1.
struct UserBitCell {
  int column;
  int row;
};
UserBitCell CellOfAreaBit(int byte, int bit);
// The text of a data cell for the area: "1" or "0" ("" for other cells).
const char* UserBitText(const std::array<uint8_t, kUserBitAreaBytes>& area, int column, int row);

// What a key or a double click asks: the new value of the bit, from the
// text the cell shows now. Double click and space toggle ("0" gives 1,
// anything else, even an empty cell, 0); '0' clears; '1' sets; other keys
// nothing.
uint8_t ToggledValue(const std::string& shown);
std::optional<uint8_t> KeyValue(char key, const std::string& shown);

// The 12-byte area of a kind-2 write of value at address: its high byte,
// its low byte and the value.
std::array<uint8_t, kUserBitAreaBytes> BitWriteRequest(int address, uint8_t value);

}  // namespace crvn::forms
