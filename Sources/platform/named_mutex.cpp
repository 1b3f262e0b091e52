// NamedMutex: a per-process recursive timed mutex (one state per name,
// shared by every NamedMutex object of that name in the process) plus a
// ProcessLock (a robust process-shared mutex in a per-user file, mode 0600)
// that arbitrates between processes. The in-process owner alone holds the
// process lock, so taking and releasing it costs no system call unless
// another process holds it; when the owning process dies the next waiter
// takes it over.
//
// Waits use the real monotonic clock, not the test clock seam, so a test's
// virtual time never turns a contended wait into an instant failure.
#include "platform/named_mutex.h"

#include "platform/process_lock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace crvn::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bumped in the child after fork(): a state inherited from the parent holds
// the parent's ownership, which is not the child's.
std::atomic<unsigned> g_fork_generation{0};
std::once_flag g_atfork_once;

void note_fork_in_child() { g_fork_generation.fetch_add(1, std::memory_order_relaxed); }

// The folder of the lock files: $XDG_RUNTIME_DIR/crvn2 when that variable
// names an absolute folder, else /tmp/crvn2-<uid>. Both are created 0700 and
// must be real folders owned by this user (not a planted symlink).
bool usable_private_dir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

std::string lock_dir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    std::string dir = std::string(xdg) + "/crvn2";
    if (usable_private_dir(dir)) return dir;
  }
  std::string dir = "/tmp/crvn2-" + std::to_string(geteuid());
  if (usable_private_dir(dir)) return dir;
  return std::string();
}

// A file name for a mutex name: letters, digits, '.', '-' and '_' kept, every
// other byte written as %XX so distinct names never share a file; a very
// long name is cut and tagged with a hash of the whole name.
std::string lock_file_name(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || (c == '.' && !out.empty());
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  constexpr size_t kMaxStem = 180;
  if (out.size() > kMaxStem) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "~%016zx", std::hash<std::string>{}(name));
    out = out.substr(0, kMaxStem) + tag;
  }
  return out + ".lock";
}

std::unique_ptr<ProcessLock> open_process_lock(const std::string& name) {
  std::string dir = lock_dir();
  if (dir.empty()) return nullptr;
  return ProcessLock::open(dir + "/" + lock_file_name(name));
}

}  // namespace

// One per name and process.
struct NamedMutex::Impl {
  explicit Impl(std::string n) : name(std::move(n)), process_lock(open_process_lock(name)) {}
  ~Impl() {
    // Owned while the last object of the name goes: the owner releases it;
    // held by another thread, its mapping stays (that thread's robust list
    // still points into it).
    if (count == 0 || generation != g_fork_generation.load(std::memory_order_relaxed)) return;
    if (owner == std::this_thread::get_id()) {
      if (process_lock) process_lock->unlock();
    } else {
      (void)process_lock.release();
    }
  }

  // After a fork the child forgets the parent's ownership; the mapping it
  // inherited is the same shared mutex, owned by the parent's thread if at
  // all. Called with mu held.
  void refresh_after_fork() {
    unsigned gen = g_fork_generation.load(std::memory_order_relaxed);
    if (gen == generation) return;
    generation = gen;
    owner = std::thread::id();
    count = 0;
  }

  const std::string name;
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id owner;  // default id: nobody
  uint32_t count = 0;
  std::unique_ptr<ProcessLock> process_lock;  // null: this process only
  unsigned generation = g_fork_generation.load(std::memory_order_relaxed);
};

namespace {

// The process's states by name. Never destroyed, so NamedMutex objects with
// static lifetime can still be torn down at exit.
struct Registry {
  std::mutex mu;
  std::map<std::string, std::weak_ptr<NamedMutex::Impl>> by_name;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

NamedMutex::NamedMutex(const std::string& name) : name_(name) {
  std::call_once(g_atfork_once, [] { pthread_atfork(nullptr, nullptr, note_fork_in_child); });
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  auto& slot = reg.by_name[name];
  std::shared_ptr<Impl> impl = slot.lock();
  if (!impl) {
    impl = std::make_shared<Impl>(name);
    slot = impl;
  }
  impl_ = std::move(impl);
}

NamedMutex::~NamedMutex() {
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  impl_.reset();
  auto it = reg.by_name.find(name_);
  if (it != reg.by_name.end() && it->second.expired()) reg.by_name.erase(it);
}

bool NamedMutex::wait(uint32_t timeout_ms) {
  Impl& m = *impl_;
  const bool unlimited = timeout_ms == kInfinite;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(unlimited ? 0 : timeout_ms);
  const std::thread::id self = std::this_thread::get_id();

  std::unique_lock<std::mutex> lock(m.mu);
  m.refresh_after_fork();
  if (m.owner == self) {
    if (m.count == UINT32_MAX) return false;
    ++m.count;
    return true;
  }
  auto free = [&] { return m.count == 0; };
  if (unlimited) {
    m.cv.wait(lock, free);
  } else if (!m.cv.wait_until(lock, deadline, free)) {
    return false;
  }
  // This thread now holds the process's turn; claim it before dropping mu so
  // other threads keep waiting while the process lock is sought.
  m.owner = self;
  m.count = 1;
  ProcessLock* process_lock = m.process_lock.get();
  lock.unlock();

  bool got = process_lock == nullptr || process_lock->lock(unlimited, deadline);
  if (got) return true;

  lock.lock();
  m.owner = std::thread::id();
  m.count = 0;
  lock.unlock();
  m.cv.notify_one();
  return false;
}

bool NamedMutex::release() {
  Impl& m = *impl_;
  std::unique_lock<std::mutex> lock(m.mu);
  m.refresh_after_fork();
  if (m.owner != std::this_thread::get_id() || m.count == 0) return false;
  if (--m.count > 0) return true;
  if (m.process_lock) m.process_lock->unlock();
  m.owner = std::thread::id();
  lock.unlock();
  m.cv.notify_one();
  return true;
}

bool NamedMutex::owned_by_caller() const {
  Impl& m = *impl_;
  std::lock_guard<std::mutex> lock(m.mu);
  m.refresh_after_fork();
  return m.owner == std::this_thread::get_id() && m.count > 0;
}

}  // namespace crvn::platform
