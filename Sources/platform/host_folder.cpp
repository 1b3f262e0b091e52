// The host executable's folder, read from /proc/self/exe the first time it
// is asked for. Tests point it at a temporary folder instead.
#include "platform/host_folder.h"

#include <mutex>
#include <unistd.h>
#include <vector>

namespace crvn::platform {

namespace {

std::mutex g_mu;
std::string g_real;      // cached folder of /proc/self/exe
bool g_real_read = false;
std::string g_override;  // set by tests

std::string read_exe_folder() {
  // Grow the buffer until the link fits: readlink does not say how long it is.
  for (size_t size = 512; size <= 65536; size *= 2) {
    std::vector<char> buf(size);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<size_t>(n));
      size_t slash = path.rfind('/');
      if (slash == std::string::npos) break;
      return path.substr(0, slash + 1);
    }
  }
  return "./";  // no /proc: the current folder is the best guess left
}

}  // namespace

std::string host_folder() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_override.empty()) return g_override;
  if (!g_real_read) {
    g_real = read_exe_folder();
    g_real_read = true;
  }
  return g_real;
}

void set_host_folder_for_tests(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_override = folder;
  if (!g_override.empty() && g_override.back() != '/') g_override += '/';
}

std::string host_path(const std::string& name) { return host_folder() + name; }

}  // namespace crvn::platform
