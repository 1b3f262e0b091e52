// The display check made before Qt is asked for a window: which socket a
// DISPLAY value names, and whether a server that is (or is not) there is
// found, for X over TCP and for a Wayland socket, and which platform a
// QT_QPA_PLATFORM value has checked.
#include "forms/runtime/display_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "scoped_environment.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

// Each case gives a DISPLAY value, whether ParseXDisplay accepts it, and for accepted ones either
// the Unix socket path or the TCP host and port. For example, "localhost:10.0" gives port 6010:
// 6000 plus display number 10, with the screen ".0" playing no part. ":77.1" gives the socket X77.
TEST(DisplayProbe, ADisplayValueNamesItsSocket) {
  struct Case {
    const char* display;
    bool ok;
    bool local;
    const char* where;  // path, or host
    // Only compared for TCP endpoints; it is zero in the local and rejected rows.
    int port;
  };
  const Case cases[] = {
      {":0", true, true, "/tmp/.X11-unix/X0", 0},
      {":77.1", true, true, "/tmp/.X11-unix/X77", 0},
      {"unix:5", true, true, "/tmp/.X11-unix/X5", 0},
      {"unix/:3", true, true, "/tmp/.X11-unix/X3", 0},
      {"localhost:10.0", true, false, "localhost", 6010},
      {"tcp/example.org:2", true, false, "example.org", 6002},
      {"[::1]:4", true, false, "::1", 6004},
      {"/tmp/launch-x/org.xquartz:0", true, true, "/tmp/launch-x/org.xquartz", 0},
      {"", false, false, "", 0},
      {"0", false, false, "", 0},
      {":", false, false, "", 0},
      {":x", false, false, "", 0},
      {":1x", false, false, "", 0},
      {":123456", false, false, "", 0},
      {"host::0", false, false, "", 0},
      {"host:65000", false, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    XEndpoint e;
    // ASSERT rather than EXPECT: a wrong accept or reject ends the test, so the fields of an
    // XEndpoint the parser never filled are not compared.
    ASSERT_EQ(ParseXDisplay(c.display, &e), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(e.local, c.local);
    // A local endpoint is checked on its path only, a TCP one on its host only.
    EXPECT_EQ(c.local ? e.path : e.host, c.where);
    if (!c.local) {
      EXPECT_EQ(e.port, c.port);
    }
  }
}

// The display variables of the test, restored afterwards.
class DisplayEnv {
 public:
  // All four variables are unset, so each case starts from an environment that names no display,
  // whatever the machine running the tests has set.
  DisplayEnv() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
      env_.set(name, std::nullopt);
  }
  void set(const char* name, const std::string& value) { env_.set(name, value); }

 private:
  testenv::ScopedEnvironment env_;
};

// A listening socket; closed, nothing answers at its address any more.
struct Listener {
  // -1 means no socket. close() puts it back, so the destructor never closes a descriptor twice.
  int fd = -1;
  ~Listener() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A TCP listener on loopback; its port less 6000 is an X display number.
int listen_tcp(Listener& l) {
  l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the kernel pick a free loopback port, which getsockname
  // then reads back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  // -1 tells the caller that no port is listening. A failed socket() also ends here, because bind
  // on -1 fails.
  if (::bind(l.fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(l.fd, 4) != 0) return -1;
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

bool listen_unix(Listener& l, const std::string& path) {
  l.fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The zeroed sockaddr_un keeps the last byte NUL, so a path cut to fit is still terminated.
  std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
  return ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(l.fd, 4) == 0;
}

TEST(DisplayProbe, AServerIsFoundWhereTheEnvironmentNamesItAndOnlyThere) {
  testing::TempDir dir;
  Listener x, wayland, gone;
  const int x_port = listen_tcp(x);
  // The port must exceed 6000 so that port minus 6000 is a positive display number.
  ASSERT_GT(x_port, 6000);
  const int gone_port = listen_tcp(gone);
  ASSERT_GT(gone_port, 6000);
  // Closing frees the port while its number is still known, so dead_x names a display where
  // nothing answers.
  gone.close();
  // With XDG_RUNTIME_DIR set to dir, WAYLAND_DISPLAY "wayland-1" names this socket, while
  // "wayland-9" names none.
  ASSERT_TRUE(listen_unix(wayland, dir.file("wayland-1")));
  const std::string live_x = "127.0.0.1:" + std::to_string(x_port - 6000);
  const std::string dead_x = "127.0.0.1:" + std::to_string(gone_port - 6000);

  struct Case {
    const char* what;
    const char* qpa;  // null: unset
    std::string display, wayland_display;
    DisplayState state;
  };
  // With QT_QPA_PLATFORM offscreen or minimal, no server is needed, even when DISPLAY is dead.
  // With xcb, only X counts, and with wayland, only Wayland. The first entry of a ';' list
  // decides. With the variable unset, either server answering is enough.
  const Case cases[] = {
      {"nothing named", nullptr, "", "", DisplayState::kNone},
      {"offscreen", "offscreen", dead_x, "", DisplayState::kServerless},
      {"minimal with its options", "minimal:enable_fonts", "", "", DisplayState::kServerless},
      {"X answers", nullptr, live_x, "", DisplayState::kReachable},
      {"X gone", nullptr, dead_x, "", DisplayState::kUnreachable},
      {"X that names no socket", nullptr, ":x", "", DisplayState::kUnreachable},
      {"Wayland answers", nullptr, "", "wayland-1", DisplayState::kReachable},
      {"Wayland gone", nullptr, "", "wayland-9", DisplayState::kUnreachable},
      {"X gone, Wayland answers", nullptr, dead_x, "wayland-1", DisplayState::kReachable},
      {"both gone", nullptr, dead_x, "wayland-9", DisplayState::kUnreachable},
      {"xcb asked: Wayland does not count", "xcb", dead_x, "wayland-1", DisplayState::kUnreachable},
      {"xcb asked, first of a list", "xcb;offscreen", live_x, "", DisplayState::kReachable},
      {"wayland asked: X does not count", "wayland", live_x, "wayland-9", DisplayState::kUnreachable},
      {"wayland asked, by absolute path", "wayland", "", dir.file("wayland-1"), DisplayState::kReachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built inside the loop, so each case starts with the four variables unset, and the previous
    // case's values are undone at the end of each pass.
    DisplayEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path());
    if (c.qpa != nullptr) env.set("QT_QPA_PLATFORM", c.qpa);
    // An empty string in a case means the variable stays unset.
    if (!c.display.empty()) env.set("DISPLAY", c.display);
    if (!c.wayland_display.empty()) env.set("WAYLAND_DISPLAY", c.wayland_display);
    const DisplayProbe probe = ProbeDisplay(2000);
    EXPECT_EQ(probe.state, c.state);
    // A probe that finds nothing must still say what it tried to reach.
    if (c.state == DisplayState::kUnreachable) {
      EXPECT_FALSE(probe.named.empty());
    }
  }
}

}  // namespace
}  // namespace crvn::forms
