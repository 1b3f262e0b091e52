// The user-bit editor: the board's 96 user Modbus bits as a grid.
#pragma once
#include "forms/controls/form.h"

namespace crvn::forms {

class TFormUserMBbits : public Form {
 public:
  TFormUserMBbits();
};

}  // namespace crvn::forms
