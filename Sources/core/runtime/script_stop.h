// The stop of the scripts' work at unload and at process exit. The unload
// (and the exit) asks for it first of all; from then on every Lua call on
// any thread but the one unloading is broken off wherever it stands: at its
// next Lua instructions, at its next allocation, in a child process it
// waits for, in a board command's completion or status wait. The unloading
// thread itself goes on (its DisConnect hook still runs). The next load
// clears it.
//
// Waits that may last (a child process, a pipe) poll the stop's bell, a
// descriptor that becomes readable when the stop is asked for.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn::script_stop {

// Asks for the stop; the calling thread is the one that goes on.
void request();
// The next load: scripts run again.
void clear();
// Rings the bell without a stop for everyone: a thread whose own stop flag
// was set (OwnStopScope) wakes and looks.
void ring();
// Closes the bell's descriptor once no thread can wait on it any more (the
// library's statics go with no script thread left); made again at the next
// use.
void release_bell();
// The stop was asked for (whichever thread asks).
bool requested();
// The script work of the calling thread must end now: the stop was asked
// for by another thread, or this thread's own stop flag is set.
bool applies_here();

// For its lifetime, the calling thread's script work also ends once flag
// is not 0 (a script timer stopped on its own).
class OwnStopScope {
 public:
  explicit OwnStopScope(const std::atomic<int32_t>& flag);
  ~OwnStopScope();
  OwnStopScope(const OwnStopScope&) = delete;
  OwnStopScope& operator=(const OwnStopScope&) = delete;

 private:
  const std::atomic<int32_t>* previous_;
};

enum class WaitResult { kReady, kStopped, kFailed };

// Waits without a time limit until fd reports one of events (POLLIN,
// POLLOUT), or the stop applies to the calling thread. A thread the stop
// does not apply to (the unloading one) just waits for fd.
WaitResult wait_fd(int fd, short events);

// Sleeps ms milliseconds through the platform clock in short slices; false
// (at once) when the stop applies to the calling thread.
bool pause_unless_stopped(int64_t ms);

}  // namespace crvn::script_stop
