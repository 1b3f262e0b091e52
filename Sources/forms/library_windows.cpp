// The single-instance windows, their exported pointers, and their creation
// and destruction.
#include "forms/library_windows.h"

#include <memory>

#include "crvn2/dialogs.h"
#include "forms/basic/basic_dlg.h"
#include "forms/eeprom/user_eeprom_form.h"
#include "forms/monitors/status_monitor.h"
#include "forms/monitors/status_monitor2.h"
#include "forms/param_card/param_card.h"
#include "forms/thc/thc_status_dlg.h"
#include "forms/user_bits/user_bits_form.h"
#include "forms/runtime/view_host.h"
#include "platform/load_object.h"

// The window-pointer variables the host reads.
extern "C" {
// These are C names with default visibility so the host can find them by name; each stays null
// until its window is created, and destroy_library_window sets it back to null.
__attribute__((visibility("default"))) void* _BasicDlg = nullptr;
__attribute__((visibility("default"))) void* _FormParamCard = nullptr;
__attribute__((visibility("default"))) void* _FormUserEEPROM = nullptr;
__attribute__((visibility("default"))) void* _FormUserMBbits = nullptr;
__attribute__((visibility("default"))) void* _THCStatusDlg = nullptr;
}

namespace crvn::forms {
namespace {

// The windows, owned here. Their pointers stay valid until unload.
struct Windows {
  // Holds either a TStatusMonitor or a TStatusMonitor1; monitor_kind is 1 or 2 accordingly, and 0
  // when there is none.
  std::unique_ptr<TStatusMonitor> monitor;
  int32_t monitor_kind = 0;
  std::unique_ptr<TTHCStatusDlg> thc;
  std::unique_ptr<TBasicDlg> basic;
  std::unique_ptr<TFormParamCard> card;
  std::unique_ptr<TFormUserEEPROM> eeprom;
  std::unique_ptr<TFormUserMBbits> bits;
};

platform::LoadObject<Windows> g_windows;  // outlives exit-time destructors

Windows& windows() { return g_windows.get(); }

// Creates the window on the first call only and returns the same one afterwards; exported is set
// only at creation, and *created says whether this call made the window.
template <class T>
T* ensure(std::unique_ptr<T>& slot, void*& exported, bool* created) {
  if (created != nullptr) *created = false;
  if (!slot) {
    slot = std::make_unique<T>();
    exported = slot.get();
    if (created != nullptr) *created = true;
  }
  return slot.get();
}

}  // namespace

TBasicDlg* BasicDlg() { return windows().basic.get(); }
TFormParamCard* FormParamCard() { return windows().card.get(); }
TFormUserEEPROM* FormUserEEPROM() { return windows().eeprom.get(); }
TFormUserMBbits* FormUserMBbits() { return windows().bits.get(); }
TTHCStatusDlg* THCStatusDlg() { return windows().thc.get(); }
TStatusMonitor* StatusMonitor() { return windows().monitor.get(); }
// Reports 0 whenever no monitor exists, whatever monitor_kind holds.
int32_t StatusMonitorKind() { return windows().monitor ? windows().monitor_kind : 0; }

TBasicDlg* ensure_basic_dlg() { return ensure(windows().basic, _BasicDlg, nullptr); }
TFormParamCard* ensure_param_card(bool* created) { return ensure(windows().card, _FormParamCard, created); }
TFormUserEEPROM* ensure_user_eeprom(bool* created) { return ensure(windows().eeprom, _FormUserEEPROM, created); }
TFormUserMBbits* ensure_user_bits() { return ensure(windows().bits, _FormUserMBbits, nullptr); }

// The THC dialog is created if needed but not returned; callers reach it through THCStatusDlg().
void create_thc_status_dlg() { ensure(windows().thc, _THCStatusDlg, nullptr); }

void create_status_monitor(int32_t kind) {
  Windows& w = windows();
  // Only one monitor exists at a time: while one exists, any call, of either kind, does nothing,
  // and kinds other than 1 and 2 are ignored. Unlike the other windows, the monitor is shown as
  // soon as it is made.
  if (w.monitor || (kind != 1 && kind != 2)) return;
  if (kind == 1) {
    w.monitor = std::make_unique<TStatusMonitor>();
  } else {
    w.monitor = std::make_unique<TStatusMonitor1>();
  }
  w.monitor_kind = kind;
  w.monitor->Show();
}

Form* library_window(platform::LibraryWindow window) {
  Windows& w = windows();
  using LW = platform::LibraryWindow;
  switch (window) {
    // Each monitor value answers only for its own kind, so asking for kStatusMonitor while a
    // kind-2 monitor exists gives nullptr.
    case LW::kStatusMonitor: return w.monitor_kind == 1 ? w.monitor.get() : nullptr;
    case LW::kStatusMonitor1: return w.monitor_kind == 2 ? w.monitor.get() : nullptr;
    case LW::kThcStatus: return w.thc.get();
    case LW::kBasicConsole: return w.basic.get();
    case LW::kParamCard: return w.card.get();
    case LW::kUserEeprom: return w.eeprom.get();
    case LW::kUserBits: return w.bits.get();
  }
  // Reached only for a value outside the listed enumerators.
  return nullptr;
}

void destroy_library_window(platform::LibraryWindow window) {
  Windows& w = windows();
  using LW = platform::LibraryWindow;
  // The window's picture (when pictures are asked for) is taken while it is
  // whole: its controls, and their widgets with them, go before the form's
  // own destructor runs.
  if (Form* form = library_window(window)) {
    // A picture is taken only when the window exists and a view host is loaded.
    if (ViewHost* host = loaded_view_host()) host->screenshot(*form, form->ClassName());
  }
  // The pointers go back to null with their windows, so that a later load
  // in the same process starts from nothing.
  switch (window) {
    case LW::kStatusMonitor:
    case LW::kStatusMonitor1:
      // The monitor is reset only when it is of the kind asked for, so destroying the other kind
      // leaves it alive.
      if (library_window(window) != nullptr) {
        w.monitor.reset();
        w.monitor_kind = 0;
      }
      break;
    // The window is destroyed first, then its exported pointer is cleared; destroying a window
    // that does not exist only nulls the pointer again.
    case LW::kThcStatus: w.thc.reset(); _THCStatusDlg = nullptr; break;
    case LW::kBasicConsole: w.basic.reset(); _BasicDlg = nullptr; break;
    case LW::kParamCard: w.card.reset(); _FormParamCard = nullptr; break;
    case LW::kUserEeprom: w.eeprom.reset(); _FormUserEEPROM = nullptr; break;
    case LW::kUserBits: w.bits.reset(); _FormUserMBbits = nullptr; break;
  }
}

}  // namespace crvn::forms
