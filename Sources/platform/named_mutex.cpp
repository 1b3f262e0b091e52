// NamedMutex: a per-process recursive timed mutex (one state per name,
// shared by every NamedMutex object of that name in the process; taking and
// releasing it uncontended is one atomic operation each) plus a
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

// One per name and process. The turn of the process is the owner field:
// an uncontended take is one compare-and-swap, a release one exchange, and
// neither touches mu. Threads that find the turn taken wait on cv under mu;
// waiters counts them, so a release looks at mu and cv only when somebody
// waits.
struct NamedMutex::Impl {
  explicit Impl(std::string n) : name(std::move(n)), process_lock(open_process_lock(name)) {}
  ~Impl() {
    // Owned while the last object of the name goes: the owner releases it;
    // held by another thread, its mapping stays (that thread's robust list
    // still points into it).
    if (generation.load(std::memory_order_relaxed) != g_fork_generation.load(std::memory_order_relaxed)) return;
    const std::thread::id holder = owner.load(std::memory_order_relaxed);
    if (holder == std::thread::id()) return;
    if (holder == std::this_thread::get_id()) {
      if (process_lock) process_lock->unlock();
    } else {
      (void)process_lock.release();
    }
  }

  // After a fork the child forgets the parent's ownership; the mapping it
  // inherited is the same shared mutex, owned by the parent's thread if at
  // all. (The forking thread keeps its id in the child, so the owner field
  // alone would make the child think it owns the mutex.)
  void refresh_after_fork() {
    const unsigned gen = g_fork_generation.load(std::memory_order_relaxed);
    if (gen == generation.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(mu);
    if (gen == generation.load(std::memory_order_relaxed)) return;
    owner.store(std::thread::id(), std::memory_order_relaxed);
    count = 0;
    waiters.store(0, std::memory_order_relaxed);
    generation.store(gen, std::memory_order_relaxed);
  }

  bool try_claim(std::thread::id self) {
    std::thread::id none;
    return owner.compare_exchange_strong(none, self, std::memory_order_seq_cst, std::memory_order_relaxed);
  }

  // Waits on cv for the turn until deadline (without limit when unlimited).
  bool wait_for_turn(std::thread::id self, bool unlimited, SteadyClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mu);
    // Counted before the claim is tried again: a release that clears the
    // owner after a failed claim below sees the count and wakes cv.
    waiters.fetch_add(1, std::memory_order_seq_cst);
    auto claimed = [&] { return try_claim(self); };
    bool got = true;
    if (unlimited) {
      cv.wait(lock, claimed);
    } else {
      got = cv.wait_until(lock, deadline, claimed);
    }
    waiters.fetch_sub(1, std::memory_order_relaxed);
    return got;
  }

  // Gives the turn up (the count is already 0) and wakes one waiter.
  void hand_back() {
    owner.store(std::thread::id(), std::memory_order_seq_cst);
    if (waiters.load(std::memory_order_seq_cst) == 0) return;
    // Taking mu once orders this after a waiter that is between its count
    // and its sleep, so the notification cannot fall between the two.
    { std::lock_guard<std::mutex> lock(mu); }
    cv.notify_one();
  }

  const std::string name;
  std::atomic<std::thread::id> owner{};  // default id: nobody
  uint32_t count = 0;                    // levels; only the owner touches it
  std::atomic<unsigned> waiters{0};
  std::mutex mu;
  std::condition_variable cv;
  std::unique_ptr<ProcessLock> process_lock;  // null: this process only
  std::atomic<unsigned> generation{g_fork_generation.load(std::memory_order_relaxed)};
};

namespace {

// The process's states by name, made with the first NamedMutex and freed
// with the last, so that a library unloaded with none left gives it back.
// The lock and the pointer have no destructor: NamedMutex objects with static
// lifetime can still be torn down at exit.
using Registry = std::map<std::string, std::weak_ptr<NamedMutex::Impl>>;
std::mutex g_registry_mu;
Registry* g_registry = nullptr;

}  // namespace

NamedMutex::NamedMutex(const std::string& name) : name_(name) {
  std::call_once(g_atfork_once, [] { pthread_atfork(nullptr, nullptr, note_fork_in_child); });
  std::lock_guard<std::mutex> lock(g_registry_mu);
  if (g_registry == nullptr) g_registry = new Registry;
  auto& slot = (*g_registry)[name];
  std::shared_ptr<Impl> impl = slot.lock();
  if (!impl) {
    impl = std::make_shared<Impl>(name);
    slot = impl;
  }
  impl_ = std::move(impl);
}

NamedMutex::~NamedMutex() {
  std::lock_guard<std::mutex> lock(g_registry_mu);
  impl_.reset();
  auto it = g_registry->find(name_);
  if (it != g_registry->end() && it->second.expired()) g_registry->erase(it);
  if (g_registry->empty()) {
    delete g_registry;
    g_registry = nullptr;
  }
}

bool NamedMutex::wait(uint32_t timeout_ms) {
  Impl& m = *impl_;
  m.refresh_after_fork();
  const std::thread::id self = std::this_thread::get_id();
  if (m.owner.load(std::memory_order_relaxed) == self) {
    if (m.count == UINT32_MAX) return false;
    ++m.count;
    return true;
  }
  const bool unlimited = timeout_ms == kInfinite;
  // The clock is read only once the mutex is found taken; until then no
  // time has been spent waiting.
  SteadyClock::time_point deadline{};
  bool have_deadline = false;
  auto deadline_now = [&] {
    if (!have_deadline) {
      deadline = SteadyClock::now() + std::chrono::milliseconds(unlimited ? 0 : timeout_ms);
      have_deadline = true;
    }
    return deadline;
  };
  if (!m.try_claim(self) && !m.wait_for_turn(self, unlimited, deadline_now())) return false;
  // This thread holds the process's turn, so other threads keep waiting
  // while the process lock is sought.
  m.count = 1;
  ProcessLock* process_lock = m.process_lock.get();
  if (process_lock == nullptr || process_lock->try_lock() || process_lock->lock(unlimited, deadline_now()))
    return true;
  m.count = 0;
  m.hand_back();
  return false;
}

bool NamedMutex::release() {
  Impl& m = *impl_;
  m.refresh_after_fork();
  if (m.owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || m.count == 0) return false;
  if (--m.count > 0) return true;
  if (m.process_lock) m.process_lock->unlock();
  m.hand_back();
  return true;
}

bool NamedMutex::owned_by_caller() const {
  Impl& m = *impl_;
  m.refresh_after_fork();
  return m.owner.load(std::memory_order_relaxed) == std::this_thread::get_id() && m.count > 0;
}

}  // namespace crvn::platform
