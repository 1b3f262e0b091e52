// The HTTP library's recursive critical section, its scope guard and the two
// library-wide locks.
#include "wshttp/ws_lock.h"

WsCriticalSection RequestTableLock;
WsCriticalSection SessionAbortLock;

WsCriticalSection::~WsCriticalSection() { pthread_mutex_destroy(&mutex_); }

void WsCriticalSection::Enter() { pthread_mutex_lock(&mutex_); }

void WsCriticalSection::Leave() { pthread_mutex_unlock(&mutex_); }

WsScopedLock::WsScopedLock(WsCriticalSection* section) : section_(section) {
  if (section_ != nullptr) section_->Enter();
}

WsScopedLock::~WsScopedLock() {
  if (section_ != nullptr) section_->Leave();
}
