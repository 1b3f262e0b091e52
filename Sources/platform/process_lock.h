// The cross-process half of a named mutex: a robust, process-shared pthread
// mutex in a small file mapped into every process that opens it. Taking it
// uncontended, and releasing it with nobody waiting, are atomic operations
// on the mapped page, with no system call. A contended wait sleeps: an
// unlimited one in the kernel's futex wait, a timed one in short slices
// that try again. When the owning thread dies (its process killed) the kernel
// marks the mutex, and the next waiter takes it over.
#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace crvn::platform {

class ProcessLock {
 public:
  // Maps the file at path (created 0600 when missing), setting the mutex
  // up on first use. Null when the file cannot be made, is not a regular
  // file of this user, or holds something else. Keeps no descriptor open.
  static std::unique_ptr<ProcessLock> open(const std::string& path);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // Takes the mutex for the calling thread if it is free (or left by a dead
  // owner); never waits.
  bool try_lock();
  // Takes the mutex for the calling thread, waiting until deadline (without
  // limit when unlimited). A mutex left by a dead owner is taken over.
  bool lock(bool unlimited, std::chrono::steady_clock::time_point deadline);
  // Releases it; the calling thread must own it.
  void unlock();

  struct Shared;

 private:
  explicit ProcessLock(Shared* shared) : shared_(shared) {}
  Shared* shared_;
};

}  // namespace crvn::platform
