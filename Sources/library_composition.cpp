// The library's composition: which unit fills each step of the start-up
// and the unload. The table is declared in core (core/runtime/
// lifecycle_hooks.h), which knows nothing of the windows or the scripts;
// this file, above core, forms and script, is the one place that ties them
// together. Every slot is filled here; the start-up still skips a null
// slot, which is how a test leaves a step out.
#include "core/runtime/lifecycle_hooks.h"

#include "core/commands/board_link.h"
#include "core/commands/connection.h"
#include "core/motion/lookahead.h"
#include "core/runtime/shutdown_budget.h"
#include "core/runtime/trace.h"
#include "core/usb/usb_driver.h"
#include "crvn2/commands.h"
#include "forms/runtime/forms_ui.h"
#include "forms/monitors/monitor_link.h"
#include "platform/clock.h"
#include "script/script_host.h"
#include "script/script_timers.h"

namespace crvn {

namespace {

bool timers_running() { return script::ScriptTimer1Running() || script::ScriptTimer2Running(); }

// The script timers, the cutting steps' workers, then the hook calls of
// other threads, in one budget.
bool stop_script_timers(ShutdownBudget& budget) {
  int& polls = budget.polls_left_ref();
  script::StopScriptTimers(polls);
  // A thread that has just acknowledged its stop drops its running mark a
  // moment later: wait for that within what is left of the budget.
  while (timers_running() && polls > 0) {
    platform::sleep_ms(ShutdownBudget::kPollMs);
    --polls;
  }
  const bool steps_ended = script::StopEventWorkers(polls);
  const bool hooks_ended = script::WaitForHookCalls(polls);
  return !timers_running() && steps_ended && hooks_ended;
}

bool is_connected() { return connected(); }

}  // namespace

LifecycleHooks default_lifecycle_hooks() {
  LifecycleHooks h;
  h.start_windows = &forms::StartWindows;
  h.reset_motion_state = &reset_motion_state;
  h.set_lookahead_time = &set_lookahead_time;
  h.set_verbose_mode = &_CRVN_SetVerboseMode;
  h.monitor_pass = &forms::MonitorPollPass;
  h.start_scripts = &script::ScriptStartup;
  h.stop_script_work = &script::StopScriptWork;
  h.end_dialogs = &forms::EndDialogs;
  h.stop_script_timers = &stop_script_timers;
  h.is_connected = &is_connected;
  h.disconnect = &disconnect_at_unload;
  h.leave_board = &leave_board_after_threads;
  h.release_transport = &usb::release_libusb;
  h.drop_monitor_updates = &forms::DetachMonitors;
  h.stop_windows = &forms::StopWindows;
  h.leave_windows = &forms::LeaveWindows;
  h.quiet_windows_for_exit = &forms::QuietWindowsForExit;
  h.leave_scripts_to_exit = &script::LeaveScriptStatesToExit;
  return h;
}

}  // namespace crvn
