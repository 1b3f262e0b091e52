// The library's own windows: the single instances the dialog exports create
// (kept in the exported window-pointer variables), the THC window that
// exists from load, and the status monitor the debug settings ask for. They
// are created on the UI thread (the THC window and the monitor at load, as
// models, on the loading thread before any UI work), and destroyed at
// unload in the unload's order.
#pragma once
#include <cstdint>

#include "platform/ui_port.h"

namespace crvn::forms {

class TBasicDlg;
class TFormParamCard;
class TFormUserEEPROM;
class TFormUserMBbits;
class TTHCStatusDlg;
class TStatusMonitor;
class Form;

// The instances (null until created). UI thread.
TBasicDlg* BasicDlg();
TFormParamCard* FormParamCard();
TFormUserEEPROM* FormUserEEPROM();
TFormUserMBbits* FormUserMBbits();
TTHCStatusDlg* THCStatusDlg();
// The status monitor of either kind (a TStatusMonitor1 is a TStatusMonitor).
TStatusMonitor* StatusMonitor();
int32_t StatusMonitorKind();

// Creation, each storing the window and its exported pointer. The ensure_*
// calls create once and return the instance.
TBasicDlg* ensure_basic_dlg();
TFormParamCard* ensure_param_card(bool* created);
TFormUserEEPROM* ensure_user_eeprom(bool* created);
TFormUserMBbits* ensure_user_bits();
void create_thc_status_dlg();
void create_status_monitor(int32_t kind);

// Destroys one window when it exists.
void destroy_library_window(platform::LibraryWindow window);
// The form of a library window (null when it does not exist).
Form* library_window(platform::LibraryWindow window);

}  // namespace crvn::forms
