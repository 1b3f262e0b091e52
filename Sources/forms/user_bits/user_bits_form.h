// The user-bit editor, TFormUserMBbits "Bits Modbus Utilisateur": the
// board's 96 user Modbus bits (addresses 320 to 415) as a grid of 12
// columns of 8 bits, refreshed every 50 ms while shown through
// _CRVN_MBControl kind 1; a double click or the keys space, '0' and '1'
// write one bit through kind 2.
#pragma once
#include <array>
#include <cstdint>

#include "forms/controls/basic_controls.h"
#include "forms/controls/form.h"
#include "forms/controls/string_grid.h"
#include "forms/controls/timer.h"
#include "forms/user_bits/user_bit_grid.h"

namespace crvn::forms {

class TFormUserMBbits : public Form {
 public:
  TFormUserMBbits();

  StringGrid* TabUserBits = nullptr;
  Timer* TimerRefresh = nullptr;  // 50 ms, running while the window is shown
  Button* BitBtn1 = nullptr;      // the close button
  Label* Label20 = nullptr;       // the address under the pointer

  // The buffer of the kind-1 read.
  std::array<uint8_t, kUserBitAreaBytes> MBArea{};

  // Reads the area and rewrites the cells whose text changed; nothing when
  // hidden or when the read fails.
  void TimerRefreshTimer();

 private:
  void WriteBit(int col, int row, std::optional<uint8_t> value);
  void TabUserBitsDblClickCell(int col, int row);
  void TabUserBitsKeyPress(char32_t& key);
  void TabUserBitsMouseMove(int x, int y);

  int hint_col_ = -1, hint_row_ = -1;
};

}  // namespace crvn::forms
