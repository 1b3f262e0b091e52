// A gate that holds a request's worker thread before its transfer starts:
// the worker is then known to be running but without a session, which is
// where an abort used to be lost. The gate opens when the test opens it or
// when its hold time has passed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace requests_test {

class WorkerGate {
 public:
  explicit WorkerGate(int hold_ms) : hold_ms_(hold_ms) {}

  // Called on the worker thread.
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(hold_ms_), [this] { return open_; });
  }

  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  // Waits until a worker reached the gate; false after timeout_ms.
  bool wait_entered(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [this] { return entered_ > 0; });
  }

 private:
  const int hold_ms_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

}  // namespace requests_test
