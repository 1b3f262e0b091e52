// xdg-open based opening of files and folders.
#include "platform/desktop_open.h"

#include <unistd.h>

#include "platform/process_spawn.h"

namespace dl::platform {
namespace {

// A relative path is joined to the working folder; when getcwd fails, for example on a folder name
// longer than the buffer, the path comes back still relative.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  return std::string(buffer) + "/" + path;
}

}  // namespace

std::string file_uri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : Absolute(path)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Any other byte, each byte of a multi-byte character included, becomes "%" and two hex
    // digits: a space, 0x20, gives 0x20 >> 4 = 2 and 0x20 & 0x0F = 0, so "%20".
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool open_with_default_application(const std::string& path) {
  return spawn_detached({"xdg-open", file_uri(path)});
}

bool open_containing_folder(const std::string& path) {
  // Made absolute first, so a bare name such as "a.txt" in /home/x opens /home/x rather than ".".
  return spawn_detached({"xdg-open", file_uri(parent_folder(Absolute(path)))});
}

}  // namespace dl::platform
