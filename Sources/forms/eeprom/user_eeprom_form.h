// The user-EEPROM editor: the board's 1,024 user EEPROM bytes shown as
// bytes, words, integers and reals, refreshed from the board.
#pragma once
#include <cstdint>

#include "forms/controls/form.h"
#include "forms/controls/timer.h"

namespace crvn::forms {

class TFormUserEEPROM : public Form {
 public:
  TFormUserEEPROM();

  Timer* TimerRefresh;
  // The refresh timer's interval, in ms.
  int32_t RefreshPeriod = 100;

  // RefreshPeriod and the refresh timer's interval become period.
  void SetRefreshPeriod(int32_t period);
};

}  // namespace crvn::forms
