// XDG known folders: local application data and the Desktop. The user-dirs
// file is outside input: it is read with a size bound, and a value is used
// only when it has the form xdg-user-dirs writes ("$HOME/..." or an absolute
// path, in double quotes).
#include "platform/known_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_access.h"

namespace dl::platform {
namespace {

constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::string();
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The unquoted value of a line  XDG_DESKTOP_DIR="..."  with \" \\ \$ \` escapes
// undone; false when the line is not of that form.
bool parse_desktop_line(const std::string& line, const std::string& home, std::string& out) {
  static const std::string kPrefix = "XDG_DESKTOP_DIR=\"";
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, kPrefix.size(), kPrefix) != 0) return false;
  std::string value;
  bool closed = false;
  for (size_t i = start + kPrefix.size(); i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < line.size()) {
      value.push_back(line[++i]);
    } else {
      value.push_back(c);
    }
  }
  if (!closed) return false;
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return false;
    value = home + value.substr(5);
  } else if (value.empty() || value[0] != '/') {
    return false;
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  out = value;
  return true;
}

std::string desktop_from_user_dirs(const std::string& home) {
  const std::string config = config_home_folder();
  if (config.empty()) return std::string();
  // Opened without waiting: a FIFO or a device there is no file to read.
  const int fd = open_regular_file(config + "/user-dirs.dirs", O_RDONLY);
  if (fd < 0) return std::string();
  // Read a bounded prefix: the file could be anything, even endless.
  std::string text(static_cast<size_t>(kMaxUserDirsBytes), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  std::string found;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string value;
    if (parse_desktop_line(text.substr(pos, end - pos), home, value)) found = value;  // the last one wins, as in a shell
    pos = end + 1;
  }
  return found;
}

}  // namespace

std::string home_folder() { return absolute_env("HOME"); }

std::string config_home_folder() {
  std::string config = absolute_env("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  const std::string home = home_folder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string local_app_data_folder() {
  std::string data = absolute_env("XDG_DATA_HOME");
  if (!data.empty()) return data;
  const std::string home = home_folder();
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string desktop_folder() {
  const std::string home = home_folder();
  const std::string fromFile = desktop_from_user_dirs(home);
  if (is_folder(fromFile)) return fromFile;
  if (!home.empty() && is_folder(home + "/Desktop")) return home + "/Desktop";
  return home;
}

}  // namespace dl::platform
