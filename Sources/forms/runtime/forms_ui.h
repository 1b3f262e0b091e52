// The UI port of the forms layer: the core's window calls (status-monitor
// mirrors and memo lines, the THC window's messages, the scripts' dialogs,
// message boxes, the windows of load and unload) carried to the windows on
// the UI thread. Installed at load, in place of the headless port.
#pragma once
#include "platform/ui_port.h"

namespace crvn::forms {

class FormsUi : public platform::UiPort {
 public:
  int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) override;
  void beep() override;
  // At load, on the loading thread: the monitor's model, shown (its view
  // comes once the UI thread runs, never inside the load).
  void create_status_monitor(int32_t kind) override;
  // At unload: the window is destroyed in this order when the UI thread
  // stops (StopWindows).
  void destroy_window(platform::LibraryWindow window) override;
  // To the status monitor's link: coalesced until the UI thread takes them.
  void show_monitor_outputs(uint32_t bits) override;
  void show_monitor_status(uint32_t status_word) override;
  void add_status_memo_line(const std::string& text) override;
  int32_t run_cutting_dialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* controls) override;
  void open_parameter_card(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                           const std::string& file_name) override;
  void show_thc_status() override;
  void hide_thc_status() override;
  bool on_ui_thread() const override;
};

// Load: installs the forms port (unless a test installed a port of its
// own) and creates the THC window's model, hidden. Runs inside the load
// entry: waits for nothing.
void StartWindows();
// A host or script thread inside a window export or a window call of the
// port (counted from its entry to its return): the unload's first step
// waits for these to leave. Made first in every such function, so that the
// unload sees the caller from its first instruction.
class DialogCallerScope {
 public:
  DialogCallerScope();
  ~DialogCallerScope();
  DialogCallerScope(const DialogCallerScope&) = delete;
  DialogCallerScope& operator=(const DialogCallerScope&) = delete;
};
// The UI thread runs an event loop of the views nested in a handler (the
// views call these around every such loop).
void EnterNestedLoop();
void LeaveNestedLoop();
// True from the unload's first step (EndDialogs) until the next load: a
// window export or handler opens nothing any more (a dialog ends as
// cancelled, a box answers as closed) and cuts its remaining board writes
// short, as its cancel would.
bool UnloadBegun();
// Tests that run the unload's first step without a load's StartWindows:
// windows open again.
void ResetUnloadForTesting();
// Unload and process exit, first step: every modal dialog still open ends
// as cancelled, as a user's cancel would end it (a held jog or igniter
// sends its stop while the board is still connected), so do the views'
// message boxes, file dialogs and popup menus, and none opens any more;
// the handlers that ran them return and the threads that opened dialogs
// return out of the window exports (given a moment, once the last said it
// leaves, to get out of the library's code). Waits at most 40 unload
// budgets (as the windows' own stop does; 80 while pictures are taken) for
// the UI thread to be out of every nested loop and the last caller to
// leave; on the UI thread itself it only cancels. False when the wait ended
// first.
bool EndDialogs();
// Unload, once the library's other threads have ended: destroys the windows
// the unload named, in its order, on the UI thread, then ends the UI
// thread. Waits at most 40 unload budgets (ShutdownBudget's polls) of its
// own, 80 while pictures are taken. False when the UI thread did not end in
// time (it is left running with its windows).
bool StopWindows();
// Unload, in place of StopWindows when the windows could not be ended (a
// thread of the library outlived its budget, a caller or the UI thread did
// not come back): the windows stay, and a host's GUI thread that serves
// them calls nothing of the library from now on (UiThread::abandon).
void LeaveWindows();
// Process exit: nothing is destroyed; the UI thread takes no more work and
// runs nothing more (the library's own thread is parked until the exit ends
// it, the host's GUI thread finds nothing of the library to run).
void QuietWindowsForExit();

// The thirteen controls of a cutting dialog as the callers read them.
template <class F>
platform::CuttingDialogControls ReadCuttingControls(const F& f) {
  platform::CuttingDialogControls c;
  c.pierce = f.HPercage->Text();
  c.cut_height = f.HCoupe->Text();
  c.cut_speed = f.Vitesse->Text();
  c.single_probing = f.PalpageOne->Checked();
  c.thc_active = f.THCActif->Checked();
  c.arc_voltage = f.THCVoltage->Text();
  c.torch_return_check = f.ControlePoste->Checked();
  c.test_run = f.CheckBoxSimulation->Checked();
  c.current = f.Intensite->Text();
  c.option1 = f.CheckBoxOption1->Checked();
  c.option2 = f.CheckBoxOption2->Checked();
  c.option3 = f.AdvEditOption3->Text();
  return c;
}

}  // namespace crvn::forms
