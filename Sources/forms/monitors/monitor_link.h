// How the rest of the library reaches the status monitors: the core's
// mirrors (_CRVN_SetOutputAll's outputs, _CRVN_GetBoardStatus's status
// word), the trace's memo lines, SetStatus's memo line and the poller's
// pass all go through here to the mirror of the window that exists. A
// window exists for them from AttachMonitor to DetachMonitor; anything that
// arrives outside that span is dropped, so a late update (after the window
// was destroyed, or from a poller that outlived the unload) never reaches a
// freed window.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/monitors/monitor_mirror.h"

namespace crvn::forms {

// The window of kind (1 or 2), on the window's thread: from now on its
// mirror receives the updates meant for it; for kind 2 also the trace's
// lines.
void AttachMonitor(int32_t kind, std::shared_ptr<MonitorMirror> mirror);
// The window is being destroyed: once this returns, nothing more is handed
// to its mirror (a mirror attached for kind since then stays).
void DetachMonitor(int32_t kind, const MonitorMirror* mirror);
bool MonitorAttached(int32_t kind);
// Both kinds detached, whatever their mirrors (the unload, once the poller
// was asked to stop).
void DetachMonitors();

// The window of MonitorKind gets the output bits (nothing when MonitorKind
// is not 1 or 2 or its window does not exist). Any thread, never waits.
void ShowMonitorOutputs(uint32_t bits);
// The second monitor gets the status word (only when MonitorKind is 2 and
// that window exists). Any thread, never waits.
void ShowMonitorStatus(uint32_t status_word);
// SetStatus: a memo line of the second monitor when MonitorKind is 2 and
// that window exists. Any thread, never waits.
void AddStatusMemoLine(const std::string& text);

// The polling thread's pass for kind against the windows that exist.
void MonitorPollPass(int32_t kind);

}  // namespace crvn::forms
