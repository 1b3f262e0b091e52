// The dialog exports: each carries its window work to the UI thread and
// waits for it; nothing they call throws across them.
#include <cstring>
#include <memory>
#include <optional>

#include "crvn2/dialogs.h"
#include "forms/basic/basic_dlg.h"
#include "forms/cutting/oxy_setting_form.h"
#include "forms/cutting/plasma_setting_form.h"
#include "forms/dialogs.h"
#include "forms/eeprom/user_eeprom_form.h"
#include "forms/runtime/forms_ui.h"
#include "forms/library_windows.h"
#include "forms/param_card/param_card.h"
#include "forms/support/lenient_number.h"
#include "forms/runtime/ui_thread.h"
#include "forms/user_bits/user_bits_form.h"

namespace crvn::forms {
namespace {

// Longest parameter file name taken from the host.
constexpr size_t kMaxFileName = 4096;

// Runs fn on the UI thread; whatever it throws stays here. Once the unload
// has begun nothing more opens: the caller goes on as after a cancel.
template <class F>
void on_ui(F&& fn) {
  DialogCallerScope inside;
  if (UnloadBegun()) return;
  try {
    ui_thread().invoke([&] {
      try {
        fn();
      } catch (...) {
      }
    });
  } catch (...) {
  }
}

template <class Dialog>
int32_t run_cutting(platform::CuttingDialogControls* controls, NumberEdit* Dialog::*second) {
  int32_t result = platform::kIdCancel;
  on_ui([&] {
    auto dialog = std::make_unique<Dialog>();
    result = dialog->ShowModal();
    if (result == kMrOk && controls != nullptr) {
      *controls = ReadCuttingControls(*dialog);
      controls->pierce_time = ((*dialog).*second)->Text();
    }
  });
  return result;
}

}  // namespace

int32_t RunCuttingDialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* controls) {
  if (kind == platform::CuttingDialogKind::kPlasma) return run_cutting(controls, &TPlasmaSettingForm::TPercage);
  return run_cutting(controls, &TOxySettingForm::TChauffe);
}

void OpenParameterCard(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                       const std::string& file_name) {
  on_ui([&] {
    bool created = false;
    TFormParamCard* card = ensure_param_card(&created);
    if (created) {
      card->PageControl1->SetTabIndex(0);
      card->PageControl1->SetActivePageIndex(0);
    }
    card->ShowExport = show_export;
    card->ShowImport = show_import;
    card->ShowInterpBasic = show_interp_basic;
    card->PrmFileName = file_name;
    card->ReadAllParameters();
    card->Show();
  });
}

}  // namespace crvn::forms

using namespace crvn::forms;

CRVN2_API void _CRVN_BasicControlDlg(void) {
  on_ui([] { ensure_basic_dlg()->Show(); });
}

CRVN2_API void _CRVN_ParametersDlg(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                                   const char* file_name) {
  DialogCallerScope inside;
  try {
    const std::string name = file_name != nullptr ? std::string(file_name, strnlen(file_name, kMaxFileName)) : "";
    OpenParameterCard(show_export, show_import, show_interp_basic, name);
  } catch (...) {
  }
}

CRVN2_API void _CRVN_UserEEPROMDlg(int32_t period) {
  on_ui([period] {
    bool created = false;
    TFormUserEEPROM* f = ensure_user_eeprom(&created);
    if (created && period > 5) f->SetRefreshPeriod(period);
    f->Show();
  });
}

CRVN2_API void _CRVN_UserMBBitDlg(void) {
  on_ui([] { ensure_user_bits()->Show(); });
}

CRVN2_API int32_t _CRVN_PlasmaSettingDlg(double* pierce_height, double* pierce_time, double* cut_height,
                                         double* cut_speed, double* arc_voltage, double* current,
                                         int32_t* single_probing, int32_t* thc_active,
                                         int32_t* torch_return_check, int32_t* test_run) {
  DialogCallerScope inside;
  try {
    crvn::platform::CuttingDialogControls c;
    const int32_t result = RunCuttingDialog(crvn::platform::CuttingDialogKind::kPlasma, &c);
    if (result != kMrOk) return result;
    // Every number converts before anything is written: a text that is not
    // a number leaves all ten targets as they were.
    double v[6] = {};
    const std::string* texts[6] = {&c.pierce, &c.pierce_time, &c.cut_height, &c.cut_speed, &c.arc_voltage, &c.current};
    for (int i = 0; i < 6; ++i) {
      if (i == 4 && !c.thc_active) continue;  // THC off: the voltage is 0.0 whatever its edit holds
      if (!TryLenientStrToFloat(*texts[i], &v[i])) return crvn::platform::kIdCancel;
    }
    auto put = [](auto* target, auto value) {
      if (target != nullptr) *target = value;
    };
    put(pierce_height, v[0]);
    put(pierce_time, v[1]);
    put(cut_height, v[2]);
    put(cut_speed, v[3]);
    put(single_probing, int32_t(c.single_probing ? 1 : 0));
    put(thc_active, int32_t(c.thc_active ? 1 : 0));
    put(arc_voltage, c.thc_active ? v[4] : 0.0);
    put(torch_return_check, int32_t(c.torch_return_check ? 1 : 0));
    put(test_run, int32_t(c.test_run ? 1 : 0));
    put(current, v[5]);
    return result;
  } catch (...) {
    return crvn::platform::kIdCancel;
  }
}
