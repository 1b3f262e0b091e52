// Socket waits and transfers for the emulated-board back-end. errno is
// turned into the transport's last-error values here: a peer that hung up
// or reset is a board that went away (6), a passed deadline is a time-out.
#include "core/usb/usb_socket_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/usb/usb_driver.h"
#include "platform/last_error.h"

namespace crvn::usb::sock {

namespace {

bool gone_errno(int e) { return e == EPIPE || e == ECONNRESET || e == ENOTCONN || e == ECONNABORTED; }

// Waits until fd shows events (or hangs up), the wake descriptor fires or
// the deadline passes. *revents holds fd's events when Ok.
IoStatus wait_for(int fd, short events, const Deadline& deadline, int wake_fd, short* revents) {
  for (;;) {
    pollfd fds[2] = {{fd, static_cast<short>(events | POLLRDHUP), 0}, {wake_fd, POLLIN, 0}};
    const int n = ::poll(fds, wake_fd >= 0 ? 2 : 1, deadline.poll_ms());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::Failed;
    }
    if (wake_fd >= 0 && (fds[1].revents & POLLIN)) return IoStatus::Woken;
    if (n == 0 || fds[0].revents == 0) {
      if (deadline.poll_ms() == 0) return IoStatus::TimedOut;
      continue;
    }
    *revents = fds[0].revents;
    return IoStatus::Ok;
  }
}

}  // namespace

Deadline Deadline::after_ms(uint32_t ms) {
  Deadline d;
  if (ms == kWaitForever) {
    d.forever = true;
  } else {
    d.at = Clock::now() + std::chrono::milliseconds(ms);
  }
  return d;
}

int Deadline::poll_ms() const {
  if (forever) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count();
  if (left <= 0) return 0;
  // Round up so a wait never ends just before its deadline and spins.
  return left >= INT_MAX ? INT_MAX : static_cast<int>(left) + 1;
}

void set_error(IoStatus status) {
  using namespace crvn::platform;
  switch (status) {
    case IoStatus::Ok: return;
    case IoStatus::TimedOut: set_last_error(kErrorTimeout); return;
    case IoStatus::Woken:
    case IoStatus::Gone: set_last_error(kErrorInvalidHandle); return;
    case IoStatus::Failed: set_last_error(kErrorGenFailure); return;
  }
}

IoStatus connect_channel(const std::string& path, const char* hello, const Deadline& deadline,
                         int wake_fd, int* fd) {
  *fd = -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return IoStatus::Gone;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return IoStatus::Failed;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    const int e = errno;
    ::close(s);
    // No socket or nobody listening: there is no such board.
    return (e == ENOENT || e == ECONNREFUSED || e == ENOTSOCK) ? IoStatus::Gone : IoStatus::Failed;
  }
  IoStatus st = send_message(s, hello, 2, deadline, wake_fd);
  char answer[2] = {0, 0};
  size_t got = 0;
  if (st == IoStatus::Ok) st = recv_message(s, answer, sizeof(answer), &got, deadline, wake_fd);
  if (st == IoStatus::Ok && (got != 2 || answer[0] != 'O' || answer[1] != 'K')) st = IoStatus::Failed;
  if (st == IoStatus::Gone) st = IoStatus::Failed;  // a board that hangs up at once refused
  if (st != IoStatus::Ok) {
    ::close(s);
    return st;
  }
  *fd = s;
  return IoStatus::Ok;
}

namespace {

// One send without waiting: Ok, Gone or Failed, or TimedOut when the
// connection has no room for the message now.
IoStatus try_send(int fd, const void* data, size_t size) {
  for (;;) {
    if (::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return IoStatus::Ok;
    if (errno == EINTR) continue;
    if (gone_errno(errno)) return IoStatus::Gone;
    return errno == EAGAIN || errno == EWOULDBLOCK ? IoStatus::TimedOut : IoStatus::Failed;
  }
}

// After a try that found no room: waits for room and tries again, until the
// deadline.
IoStatus send_when_room(int fd, const void* data, size_t size, const Deadline& deadline, int wake_fd) {
  for (;;) {
    short revents = 0;
    const IoStatus st = wait_for(fd, POLLOUT, deadline, wake_fd, &revents);
    if (st != IoStatus::Ok) return st;
    if ((revents & (POLLHUP | POLLERR)) && !(revents & POLLOUT)) return IoStatus::Gone;
    const IoStatus sent = try_send(fd, data, size);
    if (sent != IoStatus::TimedOut) return sent;
  }
}

}  // namespace

IoStatus send_message(int fd, const void* data, size_t size, const Deadline& deadline, int wake_fd) {
  const IoStatus st = try_send(fd, data, size);
  return st == IoStatus::TimedOut ? send_when_room(fd, data, size, deadline, wake_fd) : st;
}

IoStatus send_within(int fd, const void* data, size_t size, uint32_t timeout_ms, int wake_fd) {
  const IoStatus st = try_send(fd, data, size);
  // The clock is read only when the message has to wait for room.
  return st == IoStatus::TimedOut ? send_when_room(fd, data, size, Deadline::after_ms(timeout_ms), wake_fd) : st;
}

IoStatus recv_message(int fd, void* data, size_t size, size_t* got, const Deadline& deadline,
                      int wake_fd) {
  *got = 0;
  for (;;) {
    short revents = 0;
    const IoStatus st = wait_for(fd, POLLIN, deadline, wake_fd, &revents);
    if (st != IoStatus::Ok) return st;
    // A zero-size read still takes (and drops) one message.
    char scratch;
    void* target = size != 0 ? data : &scratch;
    const ssize_t n = ::recv(fd, target, size, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return gone_errno(errno) ? IoStatus::Gone : IoStatus::Failed;
    }
    // Zero bytes is an empty message, or the end of a board that hung up.
    if (n == 0 && (revents & (POLLHUP | POLLRDHUP))) return IoStatus::Gone;
    *got = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    return IoStatus::Ok;
  }
}

bool make_receives_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

namespace {

// SO_RCVTIMEO of ms (0 in the option is "no limit": kWaitForever).
bool set_recv_timeout(int fd, uint32_t ms) {
  timeval tv{};
  if (ms != kWaitForever) {
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
  }
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// After a recv of zero bytes: an empty message, or the end of a board that
// hung up (or of a connection shut down by a closing handle).
bool hung_up(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

IoStatus recv_blocking(int fd, void* data, size_t size, size_t* got, uint32_t timeout_ms, uint32_t* timeout_set) {
  *got = 0;
  const Deadline deadline = Deadline::after_ms(timeout_ms);
  uint32_t wait_ms = timeout_ms;
  // A zero-size read still takes (and drops) one message.
  char scratch;
  void* target = size != 0 ? data : &scratch;
  for (;;) {
    // A zero time-out tries once; SO_RCVTIMEO cannot say that.
    const int flags = wait_ms == 0 ? MSG_DONTWAIT : 0;
    if (wait_ms != 0 && wait_ms != *timeout_set) {
      if (!set_recv_timeout(fd, wait_ms)) return IoStatus::Failed;
      *timeout_set = wait_ms;
    }
    const ssize_t n = ::recv(fd, target, size, flags);
    if (n > 0) {
      *got = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
      return IoStatus::Ok;
    }
    if (n == 0) return hung_up(fd) ? IoStatus::Gone : IoStatus::Ok;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoStatus::TimedOut;
    if (errno != EINTR) return gone_errno(errno) ? IoStatus::Gone : IoStatus::Failed;
    // A signal cut the wait short: wait out what is left of the time-out.
    if (!deadline.forever) {
      const int left = deadline.poll_ms();
      if (left == 0) return IoStatus::TimedOut;
      wait_ms = static_cast<uint32_t>(left);
    }
  }
}

}  // namespace crvn::usb::sock
