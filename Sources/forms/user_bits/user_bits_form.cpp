// TFormUserMBbits: its window and components.
#include "forms/user_bits/user_bits_form.h"

namespace crvn::forms {

TFormUserMBbits::TFormUserMBbits() : Form("TFormUserMBbits", "FormUserMBbits") {
  SetCaption("Bits Modbus Utilisateur");
  SetBounds(0, 0, 549, 249);
}

}  // namespace crvn::forms
