// The script stop: a flag, the thread that asked for it, a per-thread own
// flag, and an eventfd that stays readable while a stop is pending.
#include "core/runtime/script_stop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace crvn::script_stop {
namespace {

constexpr int64_t kSliceMs = 5;

std::atomic<bool> g_requested{false};
std::atomic<std::thread::id> g_asker{};
thread_local const std::atomic<int32_t>* t_own_flag = nullptr;

// The bell: readable from a request (or a ring) until the next clear.
// Made at first use; closed by release_bell once nothing can wait on it
// any more (it is no static object: the script states, closed with the
// library's statics, may still look at it).
std::atomic<int> g_bell{-1};

int bell_fd() {
  const int fd = g_bell.load();
  if (fd >= 0) return fd;
  const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int expected = -1;
  if (made < 0 || g_bell.compare_exchange_strong(expected, made)) return made;
  ::close(made);  // another thread made it first
  return expected;
}

void set_bell() {
  const int fd = bell_fd();
  if (fd < 0) return;
  const uint64_t one = 1;
  (void)!::write(fd, &one, sizeof(one));
}

void reset_bell() {
  const int fd = bell_fd();
  if (fd < 0) return;
  uint64_t value = 0;
  (void)!::read(fd, &value, sizeof(value));
}

}  // namespace

void request() {
  g_asker.store(std::this_thread::get_id());
  g_requested.store(true);
  set_bell();
}

void clear() {
  g_requested.store(false);
  g_asker.store(std::thread::id());
  reset_bell();
}

void ring() { set_bell(); }

void release_bell() {
  const int fd = g_bell.exchange(-1);
  if (fd >= 0) ::close(fd);
}

bool requested() { return g_requested.load(); }

bool applies_here() {
  if (t_own_flag != nullptr && t_own_flag->load() != 0) return true;
  return g_requested.load() && g_asker.load() != std::this_thread::get_id();
}

OwnStopScope::OwnStopScope(const std::atomic<int32_t>& flag) : previous_(t_own_flag) { t_own_flag = &flag; }
OwnStopScope::~OwnStopScope() { t_own_flag = previous_; }

WaitResult wait_fd(int fd, short events) {
  const int bell = bell_fd();
  bool watch_bell = bell >= 0;
  for (;;) {
    if (applies_here()) return WaitResult::kStopped;
    pollfd fds[2] = {{fd, events, 0}, {bell, POLLIN, 0}};
    const int n = ::poll(fds, watch_bell ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::kFailed;
    }
    if (fds[0].revents != 0) return WaitResult::kReady;
    // The bell rang for a stop that does not apply here (this thread is
    // the one unloading): it stays readable, so it is not watched again.
    if (watch_bell && fds[1].revents != 0 && !applies_here()) watch_bell = false;
  }
}

bool pause_unless_stopped(int64_t ms) {
  while (ms > 0) {
    if (applies_here()) return false;
    const int64_t slice = ms < kSliceMs ? ms : kSliceMs;
    platform::sleep_ms(slice);
    ms -= slice;
  }
  return !applies_here();
}

}  // namespace crvn::script_stop
