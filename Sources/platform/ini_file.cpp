// The INI reader and writer: parsing with bounded lines, case-insensitive
// look-up through lower-case indexes, the typed conversions and an atomic
// save (platform/file_replace.h).
#include "platform/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/file_open.h"
#include "platform/file_replace.h"

namespace crvn::platform {

namespace {

// Folds only the ASCII letters A to Z, so every other byte, including any byte of a multi-byte
// UTF-8 letter, must match exactly for two names to be equal.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// NUL counts as a blank so that stray zero bytes at the edges of a line of binary content are
// trimmed like spaces; '\r' is here so CR LF files need no special case.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Strips exactly one pair, and only when both ends are quotes: "\"a\"" gives a, "\"\"" gives an
// empty value, and a lone "\"" stays as it is.
std::string_view strip_quotes(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

std::string one_line(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// from_chars takes no sign for an unsigned type and must consume every digit, so "12x" and "-5"
// fail here; values beyond 64 bits fail through ec, and values above limit fail through the
// comparison.
bool parse_unsigned(std::string_view digits, int base, uint64_t limit, uint64_t* out) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  const char* end = digits.data() + digits.size();
  auto r = std::from_chars(digits.data(), end, v, base);
  if (r.ec != std::errc() || r.ptr != end || v > limit) return false;
  *out = v;
  return true;
}

// A number from a stored value v (null when the key is missing): def when
// it is missing or blank, a conversion error when parse refuses it.
template <class T>
T number_of(const std::string* v, std::string_view section, std::string_view key, T def,
            bool (*parse)(std::string_view, T*)) {
  // The blank test runs after the quotes are stripped, so a value of "\"\"" or "\" \"" also yields
  // def; the error keeps the raw stored text, quotes included.
  if (!v) return def;
  std::string_view text = strip_quotes(*v);
  if (trim(text).empty()) return def;
  T out = 0;
  if (!parse(text, &out)) throw IniConversionError(std::string(section), std::string(key), *v);
  return out;
}

}  // namespace

IniConversionError::IniConversionError(const std::string& section, const std::string& key,
                                       const std::string& value)
    : std::runtime_error("'" + value + "' is not a valid value for [" + section + "] " + key),
      section_(section),
      key_(key) {}

bool parse_ini_integer(std::string_view text, int32_t* out) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  uint64_t v = 0;
  // Needs more than two characters, so a bare "0x" falls through to the decimal parse below and
  // fails there; a sign before a hexadecimal number is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (negative || !parse_unsigned(s.substr(2), 16, 0xFFFFFFFFull, &v)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  if (s.size() > 1 && s[0] == '$') {
    if (negative || !parse_unsigned(s.substr(1), 16, 0xFFFFFFFFull, &v)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  // A minus sign raises the limit by one: "-2147483648" gives v = 0x80000000, and negating it as
  // int64 gives INT32_MIN without overflowing int32.
  if (!parse_unsigned(s, 10, negative ? 0x80000000ull : 0x7FFFFFFFull, &v)) return false;
  *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

bool parse_ini_float(std::string_view text, double* out) {
  std::string s(trim(text));
  // The 64-byte cap bounds the copy; the commas are then rewritten, so "1,5" reads as 1.5, while
  // "1,000.5" becomes "1.000.5" and is refused.
  if (s.empty() || s.size() > 64) return false;
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  size_t start = (s[0] == '+') ? 1 : 0;  // from_chars takes no '+'
  if (start == s.size()) return false;
  double v = 0;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data() + start, end, v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", so the isfinite test is what refuses them.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

void IniFile::parse(std::string_view text) {
  sections_.clear();
  section_index_.clear();
  // A UTF-8 byte order mark is skipped only at the very start of the text.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    text.remove_prefix(3);
  }
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t line_end = (nl == std::string_view::npos) ? text.size() : nl;
    // The rest of a line longer than kMaxLineBytes is dropped, because pos still jumps past the
    // newline.
    std::string_view line = text.substr(pos, std::min(line_end - pos, kMaxLineBytes));
    pos = (nl == std::string_view::npos) ? text.size() : nl + 1;

    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // Text after the first ']' is ignored, and "[]" names the section "" that keys before any
    // header also use.
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      // current is set again from every call that can grow sections_, so it never points into a
      // reallocated vector.
      current = &section_for_write(trim(line.substr(1, close - 1)));
      continue;
    }
    // The key ends at the first '=', so "a=b=c" stores the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    if (!current) current = &section_for_write("");
    std::string lkey = lower(key);
    if (current->index.count(lkey)) continue;  // the first occurrence wins
    current->index.emplace(std::move(lkey), current->entries.size());
    current->entries.push_back(Entry{std::string(key), std::string(trim(line.substr(eq + 1)))});
  }
}

bool IniFile::load(const std::string& path) {
  // Cleared before the open so that a failed load leaves the object empty rather than holding
  // older contents.
  sections_.clear();
  section_index_.clear();
  // Opened as every file is: a FIFO or a device at the name is refused,
  // never waited on.
  int fd = -1;
  if (OpenRegularFile(path, O_RDONLY, 0, &fd) != OpenState::kOpen) return false;
  std::string text;
  char buf[8192];
  while (text.size() < kMaxFileBytes) {
    // want never exceeds the room left, so text stops at exactly kMaxFileBytes and any further
    // bytes are never read.
    const size_t want = std::min(sizeof buf, kMaxFileBytes - text.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or an error: what was read counts
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  parse(text);
  return true;
}

const IniFile::Section* IniFile::find_section(std::string_view name) const {
  auto it = section_index_.find(lower(name));
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

// A new section keeps the spelling of its first appearance; later names that differ only in case
// reuse it.
IniFile::Section& IniFile::section_for_write(std::string_view name) {
  std::string lname = lower(name);
  auto it = section_index_.find(lname);
  if (it != section_index_.end()) return sections_[it->second];
  section_index_.emplace(std::move(lname), sections_.size());
  sections_.push_back(Section{std::string(name), {}, {}});
  return sections_.back();
}

const IniFile::Entry* IniFile::find_entry(std::string_view section, std::string_view key) const {
  const Section* s = find_section(section);
  if (!s) return nullptr;
  auto it = s->index.find(lower(key));
  return it == s->index.end() ? nullptr : &s->entries[it->second];
}

const std::string* IniFile::value_of(std::string_view section, std::string_view key) const {
  const Entry* e = find_entry(section, key);
  return e ? &e->value : nullptr;
}

bool IniFile::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool IniFile::has_key(std::string_view section, std::string_view key) const {
  return find_entry(section, key) != nullptr;
}

std::string IniFile::read_string(std::string_view section, std::string_view key, const std::string& def) const {
  const std::string* v = value_of(section, key);
  // An empty value is returned as an empty string, not as def; only the typed reads treat blank as
  // absent.
  return v ? std::string(strip_quotes(*v)) : def;
}

int32_t IniFile::read_integer(std::string_view section, std::string_view key, int32_t def) const {
  return number_of(value_of(section, key), section, key, def, parse_ini_integer);
}

double IniFile::read_float(std::string_view section, std::string_view key, double def) const {
  return number_of(value_of(section, key), section, key, def, parse_ini_float);
}

bool IniFile::read_bool(std::string_view section, std::string_view key, bool def) const {
  // def travels as 1 or 0 through read_integer, so a value such as "yes" raises IniConversionError
  // instead of falling back to def.
  return read_integer(section, key, def ? 1 : 0) != 0;
}

void IniFile::write_string(std::string_view section, std::string_view key, std::string_view value) {
  // Existing keys keep their original spelling; only the value is replaced.
  std::string k = one_line(trim(key));
  Section& s = section_for_write(one_line(trim(section)));
  std::string lkey = lower(k);
  auto it = s.index.find(lkey);
  if (it != s.index.end()) {
    s.entries[it->second].value = one_line(value);
    return;
  }
  s.index.emplace(std::move(lkey), s.entries.size());
  s.entries.push_back(Entry{std::move(k), one_line(value)});
}

void IniFile::write_integer(std::string_view section, std::string_view key, int32_t value) {
  write_string(section, key, std::to_string(value));
}

void IniFile::write_float(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // %.17g gives enough digits for the double to read back unchanged; under a locale whose decimal
  // point is a comma the loop below turns it back to '.'.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  std::string s(buf);
  for (char& c : s) {
    if (c == ',') c = '.';  // never the locale's separator
  }
  write_string(section, key, s);
}

bool IniFile::erase_key(std::string_view section, std::string_view key) {
  auto sit = section_index_.find(lower(section));
  if (sit == section_index_.end()) return false;
  Section& s = sections_[sit->second];
  auto it = s.index.find(lower(key));
  if (it == s.index.end()) return false;
  // Erasing shifts every later entry down by one, so the stored positions are stale and the whole
  // index is rebuilt; an emptied section stays in place.
  s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  s.index.clear();
  for (size_t i = 0; i < s.entries.size(); ++i) s.index.emplace(lower(s.entries[i].key), i);
  return true;
}

std::string IniFile::to_text() const {
  std::string out;
  for (const Section& s : sections_) {
    // The header is left out only for an unnamed section written first; an unnamed section found
    // later is written as "[]", which parse reads back as the same section "".
    if (!s.name.empty() || !out.empty()) {
      // A blank line separates each section from the one before it.
      if (!out.empty()) out += "\r\n";
      out += "[" + s.name + "]\r\n";
    }
    for (const Entry& e : s.entries) out += e.key + "=" + e.value + "\r\n";
  }
  return out;
}

bool IniFile::save(const std::string& path) const { return ReplaceFileContents(path, to_text()); }

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  for (const Section& s : sections_) out.push_back(s.name);
  return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = find_section(section)) {
    for (const Entry& e : s->entries) out.push_back(e.key);
  }
  return out;
}

}  // namespace crvn::platform
