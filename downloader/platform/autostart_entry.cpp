// XDG autostart entries standing in for the run-once registry value.
#include "platform/autostart_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/file_access.h"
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

// Well-formed UTF-8 (a desktop entry is UTF-8 text; a launcher refuses
// the whole file otherwise), no overlong forms or surrogates.
bool IsUtf8(const std::string& text) {
  static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    if (c < 0x80) {
      extra = 0;
    } else if ((c >> 5) == 0x6) {
      extra = 1;
    } else if ((c >> 4) == 0xE) {
      extra = 2;
    } else if ((c >> 3) == 0x1E) {
      extra = 3;
    } else {
      return false;
    }
    if (extra > text.size() - i - 1) return false;
    uint32_t code = extra == 0 ? c : c & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Launchers look for an Exec line's program before they expand its field
// codes, so a program whose path holds '%' (written "%%") is never found.
// Such a path goes to sh in pieces split at each '%', with their count,
// and this script joins them with the '%' it makes itself: the line then
// holds no '%' at all. The pieces and arguments stay arguments; the shell
// reads nothing of them as code.
constexpr char kJoinScript[] =
    "n=$1; shift; p=$1; shift; while [ \"$n\" -gt 1 ]; do p=\"$p$(printf '\\045')$1\"; shift; "
    "n=$((n-1)); done; exec \"$p\" \"$@\"";

std::vector<std::string> SplitAtPercent(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '%') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

}  // namespace

std::string desktop_exec_line(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (program.find('%') == std::string::npos) {
    words.push_back(program);
  } else {
    const std::vector<std::string> pieces = SplitAtPercent(program);
    words = {"/bin/sh", "-c", kJoinScript, "sh", std::to_string(pieces.size())};
    words.insert(words.end(), pieces.begin(), pieces.end());
  }
  words.insert(words.end(), args.begin(), args.end());
  std::string line;
  for (const std::string& word : words) {
    if (!IsUtf8(word)) return std::string();
    const std::string quoted = desktop_exec_argument(word);
    if (quoted.empty()) return std::string();
    if (!line.empty()) line += ' ';
    line += quoted;
  }
  return line;
}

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
  const std::string exec = desktop_exec_line(program, args);
  if (exec.empty()) return false;
  const std::string content = "[Desktop Entry]\nType=Application\nName=" + SafeName(name) + "\nExec=" + exec +
                              "\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  const std::string config = config_home_folder();
  if (!MakeFolder(config) || !MakeFolder(config + "/autostart")) return false;
  // Replaced whole through a temporary file of its own (two copies may
  // register at once); a link stays a link, and nothing at the path or
  // beside it that is not a regular file is written into.
  return replace_file_contents(path, content, 0644, false);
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
