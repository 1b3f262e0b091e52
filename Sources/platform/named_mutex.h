// A named mutex shared by every process of the user that opens the same
// name: recursive for its owning thread, with timed waits, and released by
// the system when the owning process dies (the next waiter then gets it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace crvn::platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class NamedMutex {
 public:
  // Creates or opens the mutex called name. Never throws; a mutex whose
  // cross-process part could not be set up still serialises this process.
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits at most timeout_ms (0: try once; kInfinite: no limit). True when
  // the calling thread now owns the mutex (one more level if it already did).
  bool wait(uint32_t timeout_ms);
  // Drops one ownership level of the calling thread. False (and no change)
  // when the calling thread does not own the mutex.
  bool release();
  // True when the calling thread owns the mutex.
  bool owned_by_caller() const;

  const std::string& name() const { return name_; }

  struct Impl;  // opaque: the process-wide state of one name

 private:
  std::string name_;
  std::shared_ptr<Impl> impl_;  // shared by every object of this name in the process
};

}  // namespace crvn::platform
