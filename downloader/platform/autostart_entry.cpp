// XDG autostart entries standing in for the run-once registry value.
#include "platform/autostart_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/known_folders.h"

namespace dl::platform {
namespace {

std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    out += keep ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(0, "_");
  return out;
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  return false;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string autostart_entry_path(const std::string& name) {
  const std::string config = config_home_folder();
  if (config.empty()) return std::string();
  return config + "/autostart/" + SafeName(name) + ".desktop";
}

std::string desktop_exec_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::string();
    switch (c) {
      case '"': quoted += "\\\\\""; break;   // \" in the quoting, its backslash doubled
      case '`': quoted += "\\\\`"; break;
      case '$': quoted += "\\\\$"; break;
      case '\\': quoted += "\\\\\\\\"; break;  // \\ in the quoting, both doubled
      case '%': quoted += "%%"; break;
      default: quoted += c; break;
    }
  }
  return quoted + "\"";
}

bool write_autostart_entry(const std::string& name, const std::string& program,
                           const std::vector<std::string>& args) {
  const std::string path = autostart_entry_path(name);
  if (path.empty()) return false;
  std::string exec = desktop_exec_argument(program);
  if (exec.empty()) return false;
  for (const std::string& arg : args) {
    const std::string quoted = desktop_exec_argument(arg);
    if (quoted.empty()) return false;
    exec += " " + quoted;
  }
  const std::string content = "[Desktop Entry]\nType=Application\nName=" + SafeName(name) + "\nExec=" + exec +
                              "\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  const std::string config = config_home_folder();
  if (!MakeFolder(config) || !MakeFolder(config + "/autostart")) return false;
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool remove_autostart_entry(const std::string& name) {
  const std::string path = autostart_entry_path(name);
  if (path.empty()) return true;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool autostart_entry_exists(const std::string& name) {
  const std::string path = autostart_entry_path(name);
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace dl::platform
