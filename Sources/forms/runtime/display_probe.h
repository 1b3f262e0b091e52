// Whether Qt would find the display server the environment names. Qt ends
// the whole process (abort) when its platform plugin cannot reach the server
// (a stale ssh session's DISPLAY, a service's WAYLAND_DISPLAY with no
// compositor), so the library looks first, without Qt: it connects to the
// server's socket once and closes it.
#pragma once
#include <string>

namespace crvn::forms {

enum class DisplayState {
  kNone,         // no display asked for: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
  kServerless,   // a platform that needs no server (offscreen, minimal)
  kReachable,    // the server the environment names accepts a connection
  kUnreachable,  // named, but nothing answers there
};

struct DisplayProbe {
  DisplayState state = DisplayState::kNone;
  std::string named;  // what the environment names ("DISPLAY=:77"), for the message
};

// Reads QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR. A
// platform named in QT_QPA_PLATFORM is the one checked (xcb: X, wayland:
// Wayland); otherwise X is tried, then Wayland. A TCP display waits at
// most timeout_ms for its connection.
DisplayProbe ProbeDisplay(int timeout_ms = 1000);

// The X socket a DISPLAY value names: a Unix socket path (local displays)
// or a host and a TCP port; false when the value cannot name one.
struct XEndpoint {
  bool local = true;
  std::string path;  // local: the socket's path (also tried in the abstract namespace)
  std::string host;  // TCP
  int port = 0;
};
bool ParseXDisplay(const std::string& display, XEndpoint* out);

}  // namespace crvn::forms
