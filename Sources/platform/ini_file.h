// A small INI file: "[section]" headers and "key=value" lines, sections and
// keys compared without regard to ASCII case. Reading keeps every value as
// text; the typed reads convert on demand and raise IniConversionError when a
// present value is not a number, so a caller can stop at the first bad key.
// Any content is accepted (binary bytes, missing line ends, CR LF or LF);
// input is bounded: at most kMaxFileBytes are read from a file and a line is
// cut at kMaxLineBytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace crvn::platform {

// A value that is present but does not convert to the type asked for.
class IniConversionError : public std::runtime_error {
 public:
  IniConversionError(const std::string& section, const std::string& key, const std::string& value);
  const std::string& section() const { return section_; }
  const std::string& key() const { return key_; }

 private:
  std::string section_;
  std::string key_;
};

class IniFile {
 public:
  static constexpr size_t kMaxFileBytes = 1 << 20;
  static constexpr size_t kMaxLineBytes = 4096;

  IniFile() = default;

  // Replaces the contents with those parsed from text. Lines that are
  // neither a header nor hold '=' are ignored, as are lines starting with
  // ';' or '#'. Keys before the first header belong to the section "".
  // Within a section the first occurrence of a key wins, and a section that
  // appears twice is one section.
  void parse(std::string_view text);
  // Reads path (at most kMaxFileBytes of it) and parses it. False, with the
  // contents left empty, when the file cannot be opened or is no regular
  // file (a FIFO or a device is never opened for reading, never waited on).
  bool load(const std::string& path);

  bool has_section(std::string_view section) const;
  bool has_key(std::string_view section, std::string_view key) const;

  // The value trimmed of blanks (and of one pair of enclosing double
  // quotes), or def when the key is absent.
  std::string read_string(std::string_view section, std::string_view key, const std::string& def) const;
  // Absent or empty: def. Otherwise a decimal number with an optional sign,
  // or hexadecimal after "0x" or "$", that fits in 32 bits (hexadecimal up to
  // 0xFFFFFFFF, taken as its bit pattern); anything else raises
  // IniConversionError.
  int32_t read_integer(std::string_view section, std::string_view key, int32_t def) const;
  // Absent or empty: def. Otherwise a finite decimal number with '.' or ','
  // as the decimal separator and an optional exponent; anything else raises
  // IniConversionError.
  double read_float(std::string_view section, std::string_view key, double def) const;
  // Absent or empty: def; "0" is false, any other integer true; anything else
  // raises IniConversionError.
  bool read_bool(std::string_view section, std::string_view key, bool def) const;

  // Sets the value (the key and its section are added at the end when
  // absent). Line breaks in the value are replaced by blanks so the file
  // stays one key per line.
  void write_string(std::string_view section, std::string_view key, std::string_view value);
  void write_integer(std::string_view section, std::string_view key, int32_t value);
  void write_float(std::string_view section, std::string_view key, double value);
  // Removes one key; true when it was present.
  bool erase_key(std::string_view section, std::string_view key);

  // The contents as file text, CR LF line ends, sections and keys in the
  // order they were first seen or added.
  std::string to_text() const;
  // Puts to_text() in place of path atomically, through a symbolic link and
  // keeping the file's mode (ReplaceFileContents). False on any failure
  // (path then keeps its old contents).
  bool save(const std::string& path) const;

  // Names of the sections and of the keys of one section, as first written.
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // lower-case key -> entry
  };

  const Section* find_section(std::string_view name) const;
  Section& section_for_write(std::string_view name);
  const Entry* find_entry(std::string_view section, std::string_view key) const;
  // The stripped value, or nullptr when absent.
  const std::string* value_of(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> section_index_;  // lower-case name -> section
};

// Text to number with the rules of the typed reads above; false when text
// is not such a number. Shared with callers that convert INI-like texts.
bool parse_ini_integer(std::string_view text, int32_t* out);
bool parse_ini_float(std::string_view text, double* out);

}  // namespace crvn::platform
