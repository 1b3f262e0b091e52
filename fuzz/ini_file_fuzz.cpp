// Fuzz target of the INI file: parses any bytes and reads every key it found
// with each typed read (conversion errors are expected); then the write
// side as a round trip: a typed write of a value from the input reads back
// the same, an erased key is gone and the others keep their values, and the
// file saved and loaded again holds the same sections, keys and values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/ini_file.h"
#include "platform/process_tag.h"

namespace {

using crvn::platform::IniConversionError;
using crvn::platform::IniFile;

void check(bool condition) {
  if (!condition) std::abort();
}

// The input read as a sequence of numbers for the writes.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <class T>
  T take() {
    T value{};
    unsigned char raw[sizeof(T)] = {};
    for (unsigned char& b : raw) b = pos_ < size_ ? data_[pos_++] : 0;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void read_all(const IniFile& ini) {
  for (const std::string& section : ini.sections()) {
    for (const std::string& key : ini.keys(section)) {
      (void)ini.read_string(section, key, "");
      try {
        (void)ini.read_integer(section, key, 0);
      } catch (const IniConversionError&) {
      }
      try {
        (void)ini.read_float(section, key, 0.0);
      } catch (const IniConversionError&) {
      }
      try {
        (void)ini.read_bool(section, key, false);
      } catch (const IniConversionError&) {
      }
    }
  }
}

// The sections that hold something: the keys before the first header
// (section "") have no header of their own, so without keys they leave
// nothing in the file.
std::vector<std::string> sections_written(const IniFile& ini) {
  std::vector<std::string> out;
  for (const std::string& section : ini.sections())
    if (!section.empty() || !ini.keys(section).empty()) out.push_back(section);
  return out;
}

// Both files hold the same sections, with the same keys in the same order
// and the same values.
void check_same(const IniFile& a, const IniFile& b) {
  check(sections_written(a) == sections_written(b));
  for (const std::string& section : sections_written(a)) {
    const auto keys = a.keys(section);
    check(keys == b.keys(section));
    for (const std::string& key : keys) check(a.read_string(section, key, "") == b.read_string(section, key, ""));
  }
}

// The saved file goes to $TMPDIR when set (scripts/fuzz.sh gives each
// target one in memory and removes it: libFuzzer ends without running
// destructors), else to memory (/dev/shm) where there is one, since the save
// syncs the file to disk and would make every input take milliseconds. The
// folder is the process's own and goes at a normal exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    const bool memory = std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0;
    const std::filesystem::path base = memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    dir_ = base / ("crvn2-ini-fuzz-" + crvn::platform::process_tag());
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "round-trip.ini").string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& file() const { return file_; }

 private:
  std::filesystem::path dir_;
  std::string file_;
};

const std::string& scratch_path() {
  static const ScratchFolder folder;
  return folder.file();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  ini.parse(text);
  read_all(ini);

  // Typed writes into the keys the file has (and one it has not), read back.
  // A writer names a key as one line does: no line break in it (the writer
  // makes one a blank), and short enough that its line stays within the
  // reader's line bound.
  Bytes numbers(data, size);
  auto writable = [](const std::string& name) {
    return name.size() < 256 && name.find_first_of("\r\n") == std::string::npos;
  };
  std::vector<std::string> sections;
  for (const std::string& name : ini.sections())
    if (writable(name)) sections.push_back(name);
  const std::string section = sections.empty() ? "Debug" : sections[numbers.take<uint8_t>() % sections.size()];
  std::vector<std::string> keys;
  for (const std::string& key : ini.keys(section))
    if (writable(key)) keys.push_back(key);
  if (!ini.has_key(section, "FuzzAdded")) keys.push_back("FuzzAdded");
  if (keys.empty()) return 0;
  for (const std::string& key : keys) {
    switch (numbers.take<uint8_t>() % 3) {
      case 0: {
        const int32_t v = numbers.take<int32_t>();
        ini.write_integer(section, key, v);
        check(ini.read_integer(section, key, 0) == v);
        check(ini.read_bool(section, key, false) == (v != 0));
        break;
      }
      case 1: {
        const double v = numbers.take<double>();
        ini.write_float(section, key, v);
        if (std::isfinite(v)) check(ini.read_float(section, key, 0.0) == v);
        break;
      }
      default: {
        // A value as a file line holds it: no line break, no outer blanks or quotes.
        std::string v(text.substr(0, std::min<size_t>(size, 24)));
        for (char& c : v)
          if (c == '\n' || c == '\r' || c == '\t' || c == ' ' || c == '\0' || c == '"') c = '_';
        ini.write_string(section, key, v);
        check(ini.read_string(section, key, "") == v);
        break;
      }
    }
  }

  // Erase one key: it is gone, every other key reads as before.
  const std::string erased = keys[numbers.take<uint8_t>() % keys.size()];
  IniFile before = ini;
  check(ini.erase_key(section, erased));
  check(!ini.has_key(section, erased) && !ini.erase_key(section, erased));
  for (const std::string& key : before.keys(section)) {
    if (key == erased) continue;
    check(ini.read_string(section, key, "?") == before.read_string(section, key, "!"));
  }

  // Save and load: the same contents. A first key that itself begins with
  // the byte-order mark loses it on the way, as in any reader, so such a
  // file is not compared.
  const std::string saved = ini.to_text();
  check(ini.save(scratch_path()));
  IniFile loaded;
  check(loaded.load(scratch_path()));
  if (saved.compare(0, 3, "\xEF\xBB\xBF") != 0) {
    check_same(ini, loaded);
    check(loaded.to_text() == saved);
  }
  return 0;
}
