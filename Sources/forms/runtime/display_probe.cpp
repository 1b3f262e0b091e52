// The display server check: one connection to the socket the environment
// names, closed at once (no X handshake: a server counts a client, and may
// reset when its last one leaves, only once the handshake is done).
#include "forms/runtime/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace crvn::forms {
namespace {

// An unset variable and an empty one both come back as "".
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Closes the descriptor when it goes.
struct Fd {
  // A negative value means no descriptor, and nothing is closed.
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A local stream socket at path (abstract: in the abstract namespace).
bool unix_accepts(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  // An abstract name starts with a NUL byte, which the zero-filled address already holds. Its
  // length counts exactly the name's bytes, while a filesystem path's length also counts its
  // terminating NUL. Example: "/tmp/.X11-unix/X0" (17 chars) gives offsetof(sun_path) + 18. The
  // size check keeps room for the offset.
  const size_t offset = abstract ? 1 : 0;
  if (path.empty() || path.size() + offset >= sizeof(addr.sun_path)) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  Fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) return false;
  int rc;
  // A connect cut short by a signal is tried again.
  do {
    rc = ::connect(s.fd, reinterpret_cast<const sockaddr*>(&addr), len);
  } while (rc != 0 && errno == EINTR);
  // A full backlog (EAGAIN) is a server that is there.
  return rc == 0 || errno == EAGAIN;
}

// One TCP connection to host:port, waiting at most timeout_ms.
bool tcp_accepts(const std::string& host, int port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    // Non-blocking, so that connect returns EINPROGRESS and poll bounds the wait. The addresses
    // are tried in turn until one connects, and each one may wait up to timeout_ms.
    Fd s{::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol)};
    if (s.fd < 0) continue;
    if (::connect(s.fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
      break;
    }
    if (errno != EINPROGRESS) continue;
    pollfd p{s.fd, POLLOUT, 0};
    int rc;
    do {
      rc = ::poll(&p, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    int error = 0;
    socklen_t len = sizeof(error);
    // Writable within the time with SO_ERROR 0 means the connection completed. A timeout or a
    // refusal leaves ok false, and the next address is tried.
    ok = rc == 1 && ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  ::freeaddrinfo(found);
  return ok;
}

bool x_reachable(const std::string& display, int timeout_ms) {
  XEndpoint e;
  if (!ParseXDisplay(display, &e)) return false;
  if (!e.local) return tcp_accepts(e.host, e.port, timeout_ms);
  // A local display is tried at its filesystem socket first, then at the abstract socket of the
  // same name.
  return unix_accepts(e.path, false) || unix_accepts(e.path, true);
}

bool wayland_reachable(const std::string& name) {
  if (name.empty()) return false;
  // An absolute name is a socket path as it stands. Any other name lies in XDG_RUNTIME_DIR, and
  // without that directory the compositor counts as unreachable.
  if (name[0] == '/') return unix_accepts(name, false);
  const std::string runtime = env("XDG_RUNTIME_DIR");
  return !runtime.empty() && unix_accepts(runtime + "/" + name, false);
}

DisplayProbe checked(bool reachable, const std::string& named) {
  return DisplayProbe{reachable ? DisplayState::kReachable : DisplayState::kUnreachable, named};
}

}  // namespace

// Examples: ":0" is local at /tmp/.X11-unix/X0; "host:1.0" is TCP to host, port 6001;
// "tcp/[::1]:2" is TCP to ::1, port 6002; "host::0" (DECnet) is refused.
bool ParseXDisplay(const std::string& display, XEndpoint* out) {
  std::string d = display;
  *out = XEndpoint{};
  const size_t colon = d.rfind(':');
  if (colon == std::string::npos) return false;
  // Everything before the last colon is the path, e.g. "/tmp/sock:0" gives "/tmp/sock".
  if (d[0] == '/') {
    // A socket path with the display after its last colon (launchd style).
    out->path = d.substr(0, colon);
    return true;
  }
  std::string protocol;
  const size_t slash = d.find('/');
  // A protocol prefix counts only when its slash comes before the colon.
  if (slash != std::string::npos && slash < colon) {
    protocol = d.substr(0, slash);
    d = d.substr(slash + 1);
  }
  const size_t at = d.rfind(':');
  std::string host = d.substr(0, at);
  const std::string rest = d.substr(at + 1);
  if (!host.empty() && host.back() == ':') return false;  // DECnet
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // The display number has one to five digits, followed by nothing or by a '.' and a screen:
  // ":0.1" passes, ":0x" and ":" fail.
  if (digits == 0 || digits > 5 || (digits < rest.size() && rest[digits] != '.')) return false;
  const int number = std::atoi(rest.substr(0, digits).c_str());
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"))) {
    out->local = true;
    out->path = "/tmp/.X11-unix/X" + std::to_string(number);
    return true;
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return false;
  // Numbers above 59535 are refused, so that 6000 + number stays a valid port.
  if (number > 65535 - 6000) return false;
  out->local = false;
  out->host = host.empty() ? "localhost" : host;
  out->port = 6000 + number;
  return true;
}

DisplayProbe ProbeDisplay(int timeout_ms) {
  std::string qpa = env("QT_QPA_PLATFORM");
  // Only Qt's first choice counts, e.g. "wayland;xcb" gives "wayland". The platform name drops any
  // ":options", while qpa keeps them for the probe's name.
  qpa = qpa.substr(0, qpa.find(';'));  // the first platform Qt tries
  const std::string platform = qpa.substr(0, qpa.find(':'));
  if (platform == "offscreen" || platform == "minimal") return DisplayProbe{DisplayState::kServerless, qpa};
  const std::string x = env("DISPLAY");
  const std::string wayland = env("WAYLAND_DISPLAY");
  // A platform named outright is checked against its own server only.
  if (platform == "xcb") return checked(!x.empty() && x_reachable(x, timeout_ms), "DISPLAY=" + x);
  if (platform.compare(0, 7, "wayland") == 0) return checked(wayland_reachable(wayland), "WAYLAND_DISPLAY=" + wayland);
  // With neither variable set, no server is tried and a default probe is returned.
  if (x.empty() && wayland.empty()) return DisplayProbe{};
  // X is tried before Wayland. When neither answers, both names are reported, e.g. "DISPLAY=:0,
  // WAYLAND_DISPLAY=wayland-0".
  if (!x.empty() && x_reachable(x, timeout_ms)) return checked(true, "DISPLAY=" + x);
  if (!wayland.empty() && wayland_reachable(wayland)) return checked(true, "WAYLAND_DISPLAY=" + wayland);
  std::string named;
  if (!x.empty()) named = "DISPLAY=" + x;
  if (!wayland.empty()) named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return checked(false, named);
}

}  // namespace crvn::forms
