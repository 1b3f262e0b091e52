// Fuzz target of the profile INI: stores any bytes as the file, reads the
// keys of every section header it holds, then writes one key and checks
// that the key reads back and every other value reads as before. The file
// lives in a RAM folder when there is one, as each write flushes it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "forms/support/profile_ini.h"
#include "platform/process_tag.h"

namespace {

std::string FuzzPath() {
  const char* dir = (::access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/crvn2-profile-ini-fuzz-" + crvn::platform::process_tag() + ".ini";
}

// The names between '[' and ']' anywhere a line starts, as candidates to
// read; some are no section headers, which reads must take in their stride.
std::vector<std::string> SectionNames(std::string_view text) {
  std::vector<std::string> out{"", "Debug"};
  for (size_t pos = 0; pos < text.size() && out.size() < 10;) {
    const size_t eol = text.find_first_of("\r\n", pos);
    const std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      out.emplace_back(line.substr(open + 1, close - open - 1));
    }
    if (eol == std::string_view::npos) break;
    pos = eol + 1;
  }
  return out;
}

// Names as the file compares them: blanks around and ASCII case ignored.
bool SameName(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzPath();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }

  crvn::forms::ProfileIni ini(path);
  using Value = std::pair<std::pair<std::string, std::string>, std::string>;
  std::vector<Value> before;
  const std::vector<std::string> sections = SectionNames(text);
  for (const std::string& s : sections) {
    (void)ini.SectionExists(s);
    const std::vector<std::string> keys = ini.ReadSection(s);
    for (size_t i = 0; i < keys.size() && i < 8; ++i) {
      const std::string& k = keys[i];
      if (!ini.ValueExists(s, k)) std::abort();
      before.push_back({{s, k}, ini.ReadString(s, k, "\x01")});
    }
  }

  const std::string& section = sections.back();
  const bool written = ini.WriteString(section, "FuzzKey", " v;1 ");
  if (written) {
    if (ini.ReadString(section, "fuzzkey", "") != "v;1") std::abort();
    for (const Value& v : before) {
      const bool written_key = SameName(v.first.first, section) && SameName(v.first.second, "FuzzKey");
      if (!written_key && ini.ReadString(v.first.first, v.first.second, "\x01") != v.second) std::abort();
    }
    (void)ini.DeleteKey(section, "fuzzkey");
  }
  ::unlink(path.c_str());
  return 0;
}
