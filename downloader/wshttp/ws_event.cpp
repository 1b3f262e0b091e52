// The auto-reset event of the request's worker thread.
#include "wshttp/ws_event.h"

#include <chrono>

void WsAutoResetEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  set_.notify_one();
}

bool WsAutoResetEvent::Wait(int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs < 0) {
    // The predicate covers spurious wake-ups and a Set made before the wait, which signalled_
    // keeps until a wait consumes it.
    set_.wait(lock, [this] { return signalled_; });
  } else if (!set_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return signalled_; })) {
    return false;
  }
  // Only a successful wait resets the event; a timed-out wait leaves it as it was.
  signalled_ = false;
  return true;
}
