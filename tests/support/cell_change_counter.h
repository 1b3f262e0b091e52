// Counts how often a form's grids tell their view that cells changed: a
// window that redraws a whole grid for every cell it sets shows up here.
#pragma once
#include "forms/controls/control.h"
#include "forms/controls/form.h"

namespace crvn::testing {

class CellChangeCounter : public forms::ControlObserver {
 public:
  void control_changed(forms::Control& control, forms::Change what) override {
    if (control.kind() == forms::ControlKind::StringGrid && what == forms::Change::Cells) ++cells;
  }
  int cells = 0;
};

}  // namespace crvn::testing
