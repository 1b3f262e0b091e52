// Helpers of the cutting tests: a host folder in a temporary directory, the
// decimal separator pinned for a scope, and raw file access.
#pragma once
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "forms/support/lenient_number.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace crvn::testing {

class ScopedHostFolder {
 public:
  ScopedHostFolder() { platform::set_host_folder_for_tests(dir_.path()); }
  ~ScopedHostFolder() { platform::set_host_folder_for_tests(""); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

class ScopedDecimalSeparator {
 public:
  explicit ScopedDecimalSeparator(char sep) { forms::SetDecimalSeparatorForTesting(sep); }
  ~ScopedDecimalSeparator() { forms::SetDecimalSeparatorForTesting(0); }
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// UTF-16 LE of a UTF-8 text of the Basic Multilingual Plane, written out
// here so the file tests do not check the stream against itself.
inline std::string Utf16Le(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    int extra = 0;
    if (c >= 0xE0) cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
  }
  return out;
}

}  // namespace crvn::testing
