// The status monitor's library-wide state and its polling thread, as far as
// the core owns them: the monitor kind from the debug settings, the start of
// MonitorThread at load and its stop at unload within the shared budget.
// What one pass shows in the window is the monitor window's own code; the
// thread calls it through the pass function it was started with.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

class ShutdownBudget;

// The key Monitor of the debug settings when it is not 0, else 0: 1 the
// window TStatusMonitor, 2 TStatusMonitor1, any other value no window.
extern std::atomic<int32_t> MonitorKind;

constexpr int32_t kMonitorIdleMs = 100;  // pass length while no board is connected

// One refresh pass of the monitor of `kind`; runs on the polling thread,
// only while a board is connected. nullptr: passes only sleep.
using MonitorPass = void (*)(int32_t kind);

// Starts MonitorThread with its period (ms, taken by value) and the pass it
// calls. False when a monitor thread is already running or the thread
// could not be created.
bool start_monitor_thread(int32_t period_ms, MonitorPass pass);
bool monitor_thread_started();
// Polling threads that have not ended yet, including any that outlived an
// unload. A caller that reads 0 sees everything those threads did.
int monitor_threads_alive();

// Sets the thread's MonitorStop and waits within budget until the thread
// has cleared it. True when no thread was running or it ended (it is then
// joined). False when it outlived the budget: it is left running on its own
// state, which is freed only when the thread itself ends.
bool stop_monitor_thread(ShutdownBudget& budget);

}  // namespace crvn
