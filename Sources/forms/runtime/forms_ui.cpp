// The forms layer's UI port, and the windows' part of load and unload.
#include "forms/runtime/forms_ui.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/shutdown_budget.h"
#include "forms/controls/form.h"
#include "forms/cutting/oxy_setting_form.h"
#include "forms/cutting/plasma_setting_form.h"
#include "forms/dialogs.h"
#include "forms/library_windows.h"
#include "forms/runtime/load_entry.h"
#include "forms/monitors/monitor_link.h"
#include "forms/monitors/status_monitor.h"
#include "forms/thc/thc_status_dlg.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/view_host.h"
#include "forms/runtime/view_module.h"
#include "forms/runtime/window_registry.h"
#include "forms/support/cp1252.h"

namespace crvn::forms {
namespace {

FormsUi g_forms_ui;
platform::HeadlessUi g_headless;

// The windows the unload named, in its order, destroyed when the UI thread
// stops.
std::mutex g_unload_mu;
std::vector<platform::LibraryWindow> g_unload_order;

// A message box on the UI thread through the view.
int32_t view_message_box(const std::string& text, const std::string& caption, uint32_t flags) {
  int32_t answer = -1;
  ui_thread().invoke([&] {
    if (ViewHost* v = view_host()) answer = v->message_box(text, caption, flags);
  });
  return answer;
}

// The threads inside a window export, the loops the UI thread runs nested
// in a handler, and whether the unload's end of the dialogs has run on the
// UI thread.
std::mutex g_callers_mu;
std::condition_variable g_callers_cv;
int32_t g_callers = 0;
int32_t g_nested_loops = 0;
bool g_dialogs_ended = false;
// From the unload's first step (or the exit's) to the next load.
std::atomic<bool> g_unload_begun{false};

// The wait of the windows at unload: 40 budgets (10 s), 80 while pictures
// are taken. It ends as soon as the windows are done; it runs out only when
// the UI thread is busy that long (a big window's first paint on a heavily
// loaded machine takes seconds), and running out leaves the windows alive
// in the host's application while the library is unmapped.
int windows_wait_polls() {
  const bool pictures = std::getenv("CRVN2_SCREENSHOT_DIR") != nullptr;
  return ShutdownBudget::kPolls * (pictures ? 80 : 40);
}

// How long the unload lets the last caller of a window export, once it has
// said it leaves, return out of the library's code.
constexpr int64_t kLeaveGraceMs = 20;

// Every modal form ends as a user's cancel would end it, for good: a
// handler under a box that the unload closed (its answer a closed box's)
// cannot keep the form open by setting its result back.
void cancel_modal_forms() {
  for (Form* f : AllForms()) f->EndModal();
}

// On the UI thread: the modal forms and the views' other nested loops end
// as cancelled, and no nested loop starts from now on.
void end_open_dialogs() {
  cancel_modal_forms();
  if (ViewHost* v = loaded_view_host()) v->end_nested_loops();
  std::lock_guard<std::mutex> lock(g_callers_mu);
  g_dialogs_ended = true;
  g_callers_cv.notify_all();
}

}  // namespace

DialogCallerScope::DialogCallerScope() {
  std::lock_guard<std::mutex> lock(g_callers_mu);
  ++g_callers;
}

DialogCallerScope::~DialogCallerScope() {
  std::lock_guard<std::mutex> lock(g_callers_mu);
  if (--g_callers == 0) g_callers_cv.notify_all();
}

void EnterNestedLoop() {
  std::lock_guard<std::mutex> lock(g_callers_mu);
  ++g_nested_loops;
}

void LeaveNestedLoop() {
  std::lock_guard<std::mutex> lock(g_callers_mu);
  if (--g_nested_loops == 0) g_callers_cv.notify_all();
}

int32_t FormsUi::message_box(const std::string& text, const std::string& caption, uint32_t flags) {
  DialogCallerScope inside;
  try {
    // Once the unload has begun no box opens: the answer is a closed box's.
    if (!UnloadBegun() && views_possible()) {
      if (in_load_entry()) {
        // No waiting here: a box that has only OK is shown later; one that
        // asks gets the headless answer.
        if ((flags & 0xFu) == platform::kMbOk) {
          ui_thread().post([text, caption, flags] {
            if (ViewHost* v = view_host()) v->message_box(text, caption, flags);
          });
          open_views_for_load();
          return platform::kIdOk;
        }
      } else {
        const int32_t answer = view_message_box(text, caption, flags);
        if (answer >= 0) return answer;
      }
    }
    // On stderr in UTF-8, the library's own 8-bit texts as the scripts'.
    return g_headless.message_box(TextAsUtf8(text), TextAsUtf8(caption), flags);
  } catch (...) {
  }
  return g_headless.message_box(text, caption, flags);
}

void FormsUi::beep() { g_headless.beep(); }

void FormsUi::create_status_monitor(int32_t kind) {
  try {
    forms::create_status_monitor(kind);
    // The load made the monitor visible as a model only; its window comes
    // as soon as the views' loop serves the UI thread (never inside the
    // load).
    if (views_possible()) {
      ui_thread().post([] {
        TStatusMonitor* m = StatusMonitor();
        if (m != nullptr && m->Visible()) {
          if (ViewHost* v = view_host()) v->show(*m);
        }
      });
      open_views_for_load();
    }
  } catch (const std::exception&) {
  }
}

void FormsUi::destroy_window(platform::LibraryWindow window) {
  std::lock_guard<std::mutex> lock(g_unload_mu);
  g_unload_order.push_back(window);
}

// The monitors' link takes the mirrors to the monitor that exists, coalesced
// until its window's thread takes them.
void FormsUi::show_monitor_outputs(uint32_t bits) { ShowMonitorOutputs(bits); }
void FormsUi::show_monitor_status(uint32_t status_word) { ShowMonitorStatus(status_word); }
void FormsUi::add_status_memo_line(const std::string& text) { AddStatusMemoLine(text); }

int32_t FormsUi::run_cutting_dialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* controls) {
  return RunCuttingDialog(kind, controls);
}

void FormsUi::open_parameter_card(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                                  const std::string& file_name) {
  OpenParameterCard(show_export, show_import, show_interp_basic, file_name);
}

void FormsUi::show_thc_status() {
  DialogCallerScope inside;
  if (UnloadBegun()) return;
  ui_thread().invoke([] {
    if (Form* f = FindWindow("TTHCStatusDlg", "Contrôle THC")) f->Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  });
}

void FormsUi::hide_thc_status() {
  ui_thread().post([] {
    if (Form* f = FindWindow("TTHCStatusDlg", "Contrôle THC")) f->Dispatch(WM_HIDETHCSTATUS, 0, 0);
  });
}

bool FormsUi::on_ui_thread() const { return ui_thread().on_ui_thread(); }

void StartWindows() {
  {
    std::lock_guard<std::mutex> lock(g_unload_mu);
    g_unload_order.clear();
  }
  g_unload_begun.store(false);
  PrepareViews();
  if (platform::installed_ui() == nullptr) platform::set_ui(&g_forms_ui);
  create_thc_status_dlg();
}

bool UnloadBegun() { return g_unload_begun.load(); }

void ResetUnloadForTesting() { g_unload_begun.store(false); }

bool EndDialogs() {
  // Before anything is looked at: a caller that enters a window export
  // from now on finds the unload begun and opens nothing.
  g_unload_begun.store(true);
  forget_exit_guard();
  cancel_pending_views();
  // With views a box can open at any click: the views are told to end and
  // refuse their loops even when none runs now.
  const bool views = loaded_view_host() != nullptr;
  {
    std::lock_guard<std::mutex> lock(g_callers_mu);
    g_dialogs_ended = false;
    if (g_callers == 0 && g_nested_loops == 0 && !views) return true;
  }
  if (ui_thread().on_ui_thread()) {
    // The dialogs' loops are below us on this stack: they end once the
    // unload returns, nothing to wait for here.
    end_open_dialogs();
    return true;
  }
  ui_thread().post(end_open_dialogs);
  // Woken as the last loop ends and the last caller leaves; real time, the
  // dialogs' loops run on another thread whatever clock the library's
  // pauses follow. Once the UI thread is out of every nested loop, work
  // posted to it (the windows' destruction) runs under no handler.
  std::unique_lock<std::mutex> lock(g_callers_mu);
  const bool had_callers = g_callers > 0;
  const auto wait = std::chrono::milliseconds(int64_t(windows_wait_polls()) * ShutdownBudget::kPollMs);
  const bool ended = g_callers_cv.wait_for(
      lock, wait, [] { return g_dialogs_ended && g_callers == 0 && g_nested_loops == 0; });
  lock.unlock();
  // A caller that said it leaves still has its return through the
  // library's code ahead of it: a moment for it to get out before anything
  // the unload does next lets the library be unmapped.
  if (ended && had_callers) std::this_thread::sleep_for(std::chrono::milliseconds(kLeaveGraceMs));
  return ended;
}

bool StopWindows() {
  std::vector<platform::LibraryWindow> order;
  {
    std::lock_guard<std::mutex> lock(g_unload_mu);
    order.swap(g_unload_order);
  }
  auto destroy = [order] {
    // A modal dialog opened since the first step ends as cancelled too, so
    // its caller returns.
    cancel_modal_forms();
    for (platform::LibraryWindow w : order) destroy_library_window(w);
  };
  // Destroying windows with views (and writing their pictures) takes longer
  // than the threads' budget on a loaded machine, and a UI thread left
  // running when the library is unmapped would crash the host: its wait is
  // longer (at most 10 s, 20 s while pictures are taken).
  const bool ended = ui_thread().stop(destroy, windows_wait_polls(), int(ShutdownBudget::kPollMs));
  if (ended) {
    views_closed();
    if (&platform::ui() == &g_forms_ui) platform::set_ui(nullptr);
  }
  return ended;
}

void LeaveWindows() { ui_thread().abandon(); }

void QuietWindowsForExit() {
  cancel_pending_views();
  // The UI thread parks once the work it runs (a big window's first paint
  // on a loaded machine) returns: it gets the same wait as at unload.
  ui_thread().quiet_for_exit(windows_wait_polls(), int(ShutdownBudget::kPollMs));
  park_views_for_exit();
  // A late message box goes to stderr.
  if (&platform::ui() == &g_forms_ui) platform::set_ui(nullptr);
}

}  // namespace crvn::forms
