// A desktop of its own for a test: Xvfb on the display it picks itself
// (-displayfd, so parallel tests never collide), a window manager
// (openbox) and a notification area (trayer, an X tray). Commands that look
// at it (xdotool, xwininfo) run with an argument vector and give back
// their output. Everything started is stopped when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace dltest {

// True when an executable of that name is on PATH.
inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts argv[0] from PATH with its output going to out_fd (-1: /dev/null)
// and extra_fd kept open in the child; the process id, or -1.
inline pid_t SpawnProgram(const std::vector<std::string>& args, int out_fd = -1, int extra_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, extra_fd);  // clears close-on-exec
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

inline void StopProgram(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Runs a command to its end; its standard output.
inline std::string RunProgram(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::string();
  const pid_t pid = SpawnProgram(args, out[1]);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// Polls condition every 50 ms until it holds; false after timeout_ms.
inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

class XDesktop {
 public:
  XDesktop() {
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool", "xwininfo"})
      if (!HaveProgram(tool)) {
        missing_ = tool;
        return;
      }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // -noreset: the server stays as it is when its last client leaves (a
    // look with xdotool, say); one that reset then would refuse a client
    // that connects meanwhile.
    xvfb_ = SpawnProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp"},
                         -1, fds[1]);
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (xvfb_ <= 0 || number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    window_manager_ = SpawnProgram({"openbox"});
    tray_ = SpawnProgram({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                          "--height", "32"});
    ready_ = WaitUntil([this] { return !PanelId().empty(); }, 10000);
  }
  ~XDesktop() {
    StopProgram(tray_);
    StopProgram(window_manager_);
    StopProgram(xvfb_);
  }
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Empty when the desktop runs; otherwise why not.
  std::string unavailable() const {
    if (!missing_.empty()) return "no " + missing_;
    return ready_ ? std::string() : "the desktop did not start";
  }
  const std::string& display() const { return display_; }

  // The id of the visible window with that title, empty when none.
  std::string VisibleWindow(const std::string& title) const {
    std::string out = RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return out.substr(0, out.find('\n'));
  }

  // The notification-area icons: position (root coordinates) of each window
  // embedded in the tray's panel.
  struct Icon {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  std::vector<Icon> TrayIcons() const {
    std::vector<Icon> icons;
    const std::string panel = PanelId();
    if (panel.empty()) return icons;
    const std::string tree = RunProgram({"xwininfo", "-children", "-id", panel});
    // Child lines read "0xID (name): ()  WxH+x+y  +X+Y"; the panel's own
    // 1x1 helper windows are no icons.
    size_t pos = 0;
    while ((pos = tree.find("\n     0x", pos)) != std::string::npos) {
      const size_t end = tree.find('\n', pos + 1);
      const std::string line = tree.substr(pos + 1, end - pos - 1);
      pos = end == std::string::npos ? tree.size() : end;
      Icon icon;
      const size_t geometry = line.find("  ", line.find(')', line.find('(') + 1));
      if (geometry == std::string::npos) continue;
      int rx = 0, ry = 0;
      if (std::sscanf(line.c_str() + geometry, " %dx%d%d%d %d%d", &icon.width, &icon.height, &rx, &ry, &icon.x,
                      &icon.y) == 6 &&
          icon.width > 1 && icon.height > 1)
        icons.push_back(icon);
    }
    return icons;
  }

  // The top-left corner of the window's inside, in root coordinates
  // (-1, -1 when xwininfo cannot tell).
  std::pair<int, int> Where(const std::string& window) const {
    const std::string info = RunProgram({"xwininfo", "-id", window});
    return {NumberAfter(info, "Absolute upper-left X:"), NumberAfter(info, "Absolute upper-left Y:")};
  }
  // Whether the window gives the window manager one size only (the same
  // minimum and maximum size): no resizing, no resize handle.
  bool OneSize(const std::string& window) const {
    const std::string hints = RunProgram({"xwininfo", "-size", "-id", window});
    const size_t min = hints.find("minimum size:"), max = hints.find("maximum size:");
    if (min == std::string::npos || max == std::string::npos) return false;
    const auto line = [&hints](size_t at) { return hints.substr(at + 13, hints.find('\n', at) - at - 13); };
    return line(min) == line(max);
  }

  void Click(int x, int y) const {
    RunProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  void Keys(const std::string& window, const std::vector<std::string>& keys) const {
    RunProgram({"xdotool", "windowactivate", "--sync", window});
    std::vector<std::string> args = {"xdotool", "key", "--window", window};
    args.insert(args.end(), keys.begin(), keys.end());
    RunProgram(args);
  }
  void Minimize(const std::string& window) const { RunProgram({"xdotool", "windowminimize", window}); }

 private:
  static int NumberAfter(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
  }
  std::string PanelId() const {
    std::string out = RunProgram({"xdotool", "search", "--classname", "^panel$"});
    return out.substr(0, out.find('\n'));
  }

  std::string missing_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  pid_t tray_ = -1;
  bool ready_ = false;
};

}  // namespace dltest
