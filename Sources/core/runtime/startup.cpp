// The start-up and unload sequences, step by step in their fixed order.
// Steps owned by other units go through the lifecycle hook table.
#include "core/runtime/startup.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "core/runtime/debug_settings.h"
#include "core/runtime/lifecycle_hooks.h"
#include "core/runtime/monitor_thread.h"
#include "core/runtime/shutdown_budget.h"
#include "core/commands/simulation_state.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "platform/host_folder.h"
#include "platform/load_object.h"
#include "platform/ui_port.h"

namespace crvn {

namespace {

std::atomic<int32_t> g_initialised{0};
std::atomic<bool> g_left_threads{false};

using platform::LibraryWindow;

// The windows the unload destroys, in its order.
constexpr LibraryWindow kWindowsInUnloadOrder[] = {
    LibraryWindow::kStatusMonitor, LibraryWindow::kStatusMonitor1, LibraryWindow::kThcStatus,
    LibraryWindow::kBasicConsole,  LibraryWindow::kParamCard,      LibraryWindow::kUserEeprom,
    LibraryWindow::kUserBits,
};

// The status monitor and its polling thread, as the debug settings ask.
void start_status_monitor(const DebugSettings& s, const LifecycleHooks& hooks) {
  if (s.monitor == 0) return;
  MonitorKind.store(s.monitor, std::memory_order_relaxed);
  if (s.monitor == 1 || s.monitor == 2) platform::ui().create_status_monitor(s.monitor);
  start_monitor_thread(s.monitor_period_ms, hooks.monitor_pass);
}

int32_t run_startup() {
  // The board mutex: on every call, like the entry routine it stands for.
  create_board_mutex();
  if (g_initialised.load(std::memory_order_acquire) != 0) return 1;

  const LifecycleHooks hooks = lifecycle_hooks();
  if (hooks.start_windows) hooks.start_windows();
  global_timer().Init(false);  // every trace stamp counts from here
  reset_simulation_state();
  reset_connection_state();  // both pipes marked closed
  reset_command_packet();
  g_initialised.store(1, std::memory_order_release);
  trace::reset();
  MonitorKind.store(0, std::memory_order_relaxed);
  if (hooks.reset_motion_state) hooks.reset_motion_state();

  DebugSettings settings;
  const bool have_settings = read_debug_settings(platform::host_path(kDebugSettingsFile), &settings);
  if (hooks.set_lookahead_time) hooks.set_lookahead_time(settings.lookahead_time);
  if (have_settings) {
    if (hooks.set_verbose_mode) hooks.set_verbose_mode(settings.verbose);
    start_status_monitor(settings, hooks);
  }

  if (hooks.start_scripts) hooks.start_scripts(settings.script_timer_period_ms);
  return 1;
}

int32_t run_shutdown_as(bool process_exit) {
  if (g_initialised.load(std::memory_order_acquire) == 0) return 1;
  const LifecycleHooks hooks = lifecycle_hooks();
  ShutdownBudget budget;

  bool all_ended = true;
  // The scripts' work is broken off first: a hook that never returns on the
  // UI thread would hold up everything the windows' steps wait for.
  if (hooks.stop_script_work) hooks.stop_script_work();
  // Dialogs next, as their user would close them, at an unload and at the
  // process exit alike: a held jog or igniter sends its stop to a board
  // still connected, and a script waiting in a dialog goes on (and gives
  // back the script lock the timers' stop needs).
  if (hooks.end_dialogs && !hooks.end_dialogs()) all_ended = false;
  if (hooks.stop_script_timers && !hooks.stop_script_timers(budget)) all_ended = false;
  if (hooks.is_connected && hooks.disconnect && hooks.is_connected()) hooks.disconnect();
  if (process_exit) {
    // The exit ends the windows with the process: the library's threads are
    // stopped so that none runs while the exit destroys the objects they
    // use, and the UI thread is kept out of Qt.
    stop_monitor_thread(budget);
    if (hooks.drop_monitor_updates) hooks.drop_monitor_updates();
    if (hooks.quiet_windows_for_exit) hooks.quiet_windows_for_exit();
    if (hooks.leave_scripts_to_exit) hooks.leave_scripts_to_exit();
    trace::close_file();
    g_initialised.store(0, std::memory_order_release);
    return 1;
  }
  if (!stop_monitor_thread(budget)) all_ended = false;
  // A disconnection that did not get the board mutex (its holder, another
  // process, may be stopped) left the connection: with no thread of the
  // library left to use the pipes, they close now. With a thread still
  // running they stay, as the windows do.
  if (all_ended && hooks.leave_board) hooks.leave_board();
  if (all_ended && hooks.release_transport) hooks.release_transport();
  // A poller that outlived the budget keeps running its passes: what it
  // reads is dropped from here on.
  if (hooks.drop_monitor_updates) hooks.drop_monitor_updates();

  // A thread still running may be writing into any of the windows (the
  // poller into the monitor, a script timer into whatever it opened):
  // then they stay; the process is ending or the host unloads us anyway.
  if (all_ended) {
    for (LibraryWindow w : kWindowsInUnloadOrder) platform::ui().destroy_window(w);
    if (hooks.stop_windows && !hooks.stop_windows()) all_ended = false;
  }
  // Windows left alive are left inert: the library may be unmapped next.
  if (!all_ended && hooks.leave_windows) hooks.leave_windows();
  trace::close_file();  // safe against late writers: they find no file
  // With every thread ended nothing uses the objects the load made (the
  // board mutex, the handle table, the UI thread's queue): they are freed,
  // or each load and unload of a host would leave them behind.
  if (all_ended) platform::free_load_objects();
  g_left_threads.store(!all_ended, std::memory_order_relaxed);
  g_initialised.store(0, std::memory_order_release);
  return 1;
}

int32_t run_shutdown() { return run_shutdown_as(false); }
int32_t run_shutdown_for_exit() { return run_shutdown_as(true); }

// Runs a sequence; one that throws is reported on stderr as "CRVN2: <what>
// failed" and gives failed.
int32_t run_reported(int32_t (*sequence)(), const char* what, int32_t failed) {
  try {
    return sequence();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "CRVN2: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "CRVN2: %s failed\n", what);
  }
  return failed;
}

}  // namespace

int32_t startup() { return run_reported(run_startup, "start-up", 0); }

int32_t shutdown() { return run_reported(run_shutdown, "unload", 1); }

int32_t shutdown_for_exit() { return run_reported(run_shutdown_for_exit, "exit", 1); }

bool started() { return g_initialised.load(std::memory_order_acquire) != 0; }

bool last_shutdown_left_threads() { return g_left_threads.load(std::memory_order_relaxed); }

}  // namespace crvn
