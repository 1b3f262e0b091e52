// WsCriticalSection and WsScopedLock: the HTTP library's lock and its scope
// guard. The section is recursive (its owner may enter it again) and is
// constant-initialised, so the library-wide locks below are usable from any
// static constructor, whatever the order of initialisation.
#pragma once

#include <pthread.h>

class WsCriticalSection {
 public:
  constexpr WsCriticalSection() noexcept = default;
  ~WsCriticalSection();
  WsCriticalSection(const WsCriticalSection&) = delete;
  WsCriticalSection& operator=(const WsCriticalSection&) = delete;

  // Blocks until the calling thread owns the section; the owner may enter
  // again and must leave once per entry.
  void Enter();
  // Leaves one entry. Only the owning thread may call it.
  void Leave();

 private:
  pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

// Enters the section when built and leaves it when destroyed, also while an
// exception passes. A null pointer guards nothing.
class WsScopedLock {
 public:
  explicit WsScopedLock(WsCriticalSection* section);
  explicit WsScopedLock(WsCriticalSection& section) : WsScopedLock(&section) {}
  ~WsScopedLock();
  WsScopedLock(const WsScopedLock&) = delete;
  WsScopedLock& operator=(const WsScopedLock&) = delete;

 private:
  WsCriticalSection* section_;
};

// The library's two process-wide locks: the request manager's handle table
// and the session's abort handle. They exist from before main() until exit.
extern WsCriticalSection RequestTableLock;
extern WsCriticalSection SessionAbortLock;
