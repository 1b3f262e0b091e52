// TFormUserEEPROM: its window and components.
#include "forms/eeprom/user_eeprom_form.h"

namespace crvn::forms {

TFormUserEEPROM::TFormUserEEPROM() : Form("TFormUserEEPROM", "FormUserEEPROM") {
  SetCaption("Mémoire sauvegardée Utilisateur");
  SetBounds(1323, 159, 596, 432);
  TimerRefresh = add<Timer>("TimerRefresh", 100, false);
}

void TFormUserEEPROM::SetRefreshPeriod(int32_t period) {
  RefreshPeriod = period;
  TimerRefresh->SetInterval(period);
}

}  // namespace crvn::forms
