// The steps of the start-up and the unload that belong to other units of
// the library, as one table the start-up calls through. Each slot is filled
// by the library's composition (Sources/library_composition.cpp, above
// core, one line each); a null slot is skipped. Tests replace slots to
// watch or stub a step (save the table, change it before startup(),
// restore it after shutdown()).
#pragma once
#include <cstdint>

#include "core/runtime/monitor_thread.h"

namespace crvn {

class ShutdownBudget;

struct LifecycleHooks {
  // ---- start-up, in the order the start-up calls them ----
  // Windows: installs the windows' UI port and creates the THC window's
  // model (first, before anything of the load may show a window).
  void (*start_windows)() = nullptr;
  // Motion: clears the look-ahead state, then ResetOffset clears the axis
  // offsets (the state at load).
  void (*reset_motion_state)() = nullptr;
  // Motion: takes Lookaheadtime (2.0 when the debug settings lack it).
  void (*set_lookahead_time)(float threshold) = nullptr;
  // The trace switch, called with Verbose only when the debug settings file
  // exists.
  int32_t (*set_verbose_mode)(int32_t mode) = nullptr;
  // Status monitors: one refresh pass of the polling thread for a kind;
  // handed to the thread when it starts.
  MonitorPass monitor_pass = nullptr;
  // Script host: the load step (script states, both scripts, "LUAMutex",
  // recorded hooks, timer threads pausing period_ms between calls).
  void (*start_scripts)(int32_t timer_period_ms) = nullptr;

  // ---- unload ----
  // Script host, before anything else (at the process exit too): the
  // scripts' work is broken off wherever it stands on every other thread
  // (a step, a timer, a hook on a host thread or on the UI thread, a child
  // process they wait for), so nothing the unload waits for next is held
  // up by a script.
  void (*stop_script_work)() = nullptr;
  // Windows, first of all (at the process exit too): modal dialogs still
  // open end as cancelled and their callers return, while the board is
  // still connected, and nothing opens any more. False when a caller did
  // not return in time.
  bool (*end_dialogs)() = nullptr;
  // Script host: stops both script-timer threads and the cutting steps'
  // workers, and waits for other threads' hook calls to end, within the
  // shared budget. True when every such thread that was started has ended
  // and no hook call is left; false when one outlived the budget.
  bool (*stop_script_timers)(ShutdownBudget& budget) = nullptr;
  // The connection: true while a board is connected.
  bool (*is_connected)() = nullptr;
  // The connection: disconnects the board (only called while connected).
  int32_t (*disconnect)() = nullptr;
  // The connection, once every other thread of the library has ended: ends
  // a connection the disconnection could not leave (the board mutex was
  // not had in time).
  void (*leave_board)() = nullptr;
  // The transport, once disconnected: ends what the USB library started
  // (its event thread, its descriptors).
  void (*release_transport)() = nullptr;
  // Status monitors, once the poller was asked to stop (ended or not):
  // from now on nothing more is handed to the monitor windows.
  void (*drop_monitor_updates)() = nullptr;
  // Windows, once every other thread of the library has ended: destroys the
  // windows the unload named (in its order) on the UI thread and ends the
  // UI thread. False when the UI thread did not end in time.
  bool (*stop_windows)() = nullptr;
  // Windows, at the end of an unload that did not stop them (not every
  // thread ended, or stop_windows failed): the windows stay, and nothing
  // that serves them (a host's GUI thread) calls the library any more.
  void (*leave_windows)() = nullptr;
  // Windows, at process exit instead of stop_windows: the windows stay as
  // they are and the UI thread runs nothing of the library or of Qt any
  // more while the exit destroys their objects.
  void (*quiet_windows_for_exit)() = nullptr;
  // Script host, at process exit: the script states are never closed (a
  // thread may still be inside one while the exit ends the process).
  void (*leave_scripts_to_exit)() = nullptr;
};

// The table in use (the owners' steps unless a test changed it).
LifecycleHooks& lifecycle_hooks();
// The owners' steps, as the library's composition fills them (defined
// there, not in core); also for a test to restore.
LifecycleHooks default_lifecycle_hooks();

}  // namespace crvn
