// The BASIC console window: the program editor and the console of the board's BASIC interpreter.
#pragma once
#include "forms/controls/form.h"

namespace crvn::forms {

class TBasicDlg : public Form {
 public:
  TBasicDlg();
};

}  // namespace crvn::forms
