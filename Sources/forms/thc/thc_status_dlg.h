// The THC status window, TTHCStatusDlg "Contrôle THC": a borderless,
// stay-on-top window that shows the torch-height control at work. The
// track bar holds the arc-voltage target (moved by the user when the board
// takes its target from the PC, following the target's analog input
// otherwise), the bar shows the measured arc voltage through the arc filter
// with its green band at the target plus and minus 5 % of the scale, and
// the edit the target in volts. It exists, hidden, from the library's
// load; scripts show it with WM_SHOWTHCSTATUS (sent) and hide it with
// WM_HIDETHCSTATUS (posted).
#pragma once
#include <cstdint>

#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"
#include "forms/controls/ranges.h"
#include "forms/controls/timer.h"
#include "forms/thc/arc_filter.h"
#include "forms/thc/thc_scale.h"
#include "forms/thc/thc_settings.h"

namespace crvn::forms {

constexpr uint32_t WM_SHOWTHCSTATUS = 1025;
constexpr uint32_t WM_HIDETHCSTATUS = 1026;

class TTHCStatusDlg : public Form {
 public:
  // Builds the window, hidden, and reads the [PLASMA] settings once.
  TTHCStatusDlg();

  Bevel* Bevel1 = nullptr;
  Label* LabelSourceMini = nullptr;
  Label* LabelSourceMaxi = nullptr;
  NumberEdit* AdvEditTHCTarget = nullptr;
  TrackBar* THCTarget = nullptr;
  MultiLevelProgressBar* AdvProgressBarTHCValue = nullptr;
  Timer* Timer1 = nullptr;

  // WM_SHOWTHCSTATUS runs WMShowTHCStatus, WM_HIDETHCSTATUS WMHideTHCStatus.
  void Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) override;
  // Reads parameters 85 and 72, sets the scales and the track bar from the
  // board's target, and shows the window; nothing while it is visible.
  void WMShowTHCStatus();
  // Hides the window when it is visible.
  void WMHideTHCStatus();
  // Every 100 ms while visible: the target's analog input (when the target
  // comes from one) and the measured arc voltage.
  void Timer1Timer();

  const ThcSettings& Settings() const { return settings_; }
  const ThcScale& Scale() const { return scale_; }
  const ThcSources& Sources() const { return sources_; }

 private:
  void THCTargetChange();
  void AdvEditTHCTargetValueValidate(std::string& value, bool& valid);
  // One status query of a single item through filter; false (nothing fed)
  // when the query fails or the mask selects nothing.
  bool ReadFiltered(uint32_t mask, ArcFilter& filter, int32_t* raw);
  std::string TargetText(float volts) const;
  // The target in volts that the track bar at position gives the board,
  // and in *dac the value sent (-1: none is sent): the position's own
  // target, or the nearest one the library passes on where it would keep
  // the board's old target instead, so the window never shows a target the
  // board does not have.
  float TargetAt(int32_t position, int32_t* dac) const;

  ThcSettings settings_;
  ThcScale scale_;
  ThcSources sources_;
  ArcFilter source_filter_;   // the target's analog input
  ArcFilter measure_filter_;  // the measured arc voltage
};

}  // namespace crvn::forms
