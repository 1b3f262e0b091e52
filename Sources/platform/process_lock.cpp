// ProcessLock: the mapped file holds a tag and one robust, process-shared
// mutex. The first process to map an empty (or half set up) file sets the
// mutex up while it holds flock() on the file, so two processes opening the
// name at once never both initialise it; flock is used at opening only,
// never to take or release the mutex. The descriptor is closed once the file
// is mapped.
#include "platform/process_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/file_open.h"

namespace crvn::platform {

// The tag says the mutex is set up; it also changes with the layout, so a
// file of another build's layout is refused rather than misread.
constexpr uint32_t kTag = 0x43524D58u ^ static_cast<uint32_t>(sizeof(pthread_mutex_t));

struct ProcessLock::Shared {
  std::atomic<uint32_t> tag;
  uint32_t reserved;
  pthread_mutex_t mutex;
};

namespace {

bool init_mutex(pthread_mutex_t* m) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutex_init(m, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return ok;
}

// Maps the file of fd, setting it up when it is new. Called under flock.
ProcessLock::Shared* map_locked(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return nullptr;
  if ((st.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0) return nullptr;
  constexpr off_t kSize = sizeof(ProcessLock::Shared);
  if (st.st_size != 0 && st.st_size != kSize) return nullptr;
  if (st.st_size == 0 && ftruncate(fd, kSize) != 0) return nullptr;
  void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* s = static_cast<ProcessLock::Shared*>(p);
  const uint32_t tag = s->tag.load(std::memory_order_acquire);
  if (tag == kTag) return s;
  // Zero: new, or its maker died before it was set up (nobody used it).
  if (tag != 0 || !init_mutex(&s->mutex)) {
    munmap(p, kSize);
    return nullptr;
  }
  s->tag.store(kTag, std::memory_order_release);
  return s;
}

// A timed wait tries the mutex in slices that grow from kFirstSlice to
// kLastSlice: a short wait is seen at once, a long one costs little. (The
// owner-died result of pthread_mutex_timedlock is not seen by the thread
// sanitizer's bookkeeping, and that of trylock is.)
constexpr auto kFirstSlice = std::chrono::microseconds(20);
constexpr auto kLastSlice = std::chrono::milliseconds(1);

}  // namespace

std::unique_ptr<ProcessLock> ProcessLock::open(const std::string& path) {
  // Opened as every file is: a FIFO or a device at the name is refused
  // before it is locked or mapped, never waited on.
  int fd = -1;
  if (OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &fd) != OpenState::kOpen) return nullptr;
  Shared* s = nullptr;
  int r;
  while ((r = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (r == 0) {
    s = map_locked(fd);
    flock(fd, LOCK_UN);
  }
  ::close(fd);
  if (s == nullptr) return nullptr;
  return std::unique_ptr<ProcessLock>(new ProcessLock(s));
}

ProcessLock::~ProcessLock() { munmap(shared_, sizeof(Shared)); }

namespace {

// The result of a lock call: a mutex whose owner died is taken over.
bool settle(pthread_mutex_t* m, int r) {
  if (r == EOWNERDEAD) {
    r = pthread_mutex_consistent(m);
    if (r != 0) pthread_mutex_unlock(m);
  }
  return r == 0;
}

}  // namespace

bool ProcessLock::try_lock() {
  pthread_mutex_t* m = &shared_->mutex;
  return settle(m, pthread_mutex_trylock(m));
}

bool ProcessLock::lock(bool unlimited, std::chrono::steady_clock::time_point deadline) {
  pthread_mutex_t* m = &shared_->mutex;
  int r = unlimited ? pthread_mutex_lock(m) : pthread_mutex_trylock(m);
  std::chrono::steady_clock::duration slice = kFirstSlice;
  while (r == EBUSY) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min(slice, left));
    slice = std::min<std::chrono::steady_clock::duration>(slice * 2, kLastSlice);
    r = pthread_mutex_trylock(m);
  }
  // The owner died holding it: this thread takes it over.
  return settle(m, r);
}

void ProcessLock::unlock() { pthread_mutex_unlock(&shared_->mutex); }

}  // namespace crvn::platform
