// WsAutoResetEvent: an unnamed event that one thread sets and one wait
// consumes: a successful wait resets it, so each Set is seen once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class WsAutoResetEvent {
 public:
  WsAutoResetEvent() = default;
  WsAutoResetEvent(const WsAutoResetEvent&) = delete;
  WsAutoResetEvent& operator=(const WsAutoResetEvent&) = delete;

  // Sets the event and wakes a waiter.
  void Set();
  // Waits up to timeoutMs for the event: a negative time-out waits without
  // limit, 0 tests once. True when it was set; it is reset again by this.
  bool Wait(int32_t timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable set_;
  bool signalled_ = false;
};
