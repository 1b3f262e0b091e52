// The settings store's file format, its parser and its writer.
//
// The file is 8-bit text, one record per line, lines ended by LF (a CR
// before the LF is ignored):
//
//   WsSettings 1                         first line: magic and version
//   # any text                           comment, ignored; so are empty lines
//   [SOFTWARE\Vantorel\KV Downloader]    a key; the values below belong to it
//   location=1:2f746d702f612e62696e00    value: name '=' type ':' hex data
//
// Key paths and value names are written with percent escapes ("%" and two
// hex digits) for the bytes below 0x20, 0x7F..0xFF, '%', '[', ']', '=' and
// '#'; every other byte stands for itself. '#' is escaped because a value
// line whose name begins with it would read as a comment; files written
// before '#' was escaped hold it raw, and the parser still reads it so
// (a line that begins with it is a comment all the same). The type is a decimal number (1
// string, 3 binary, 4 double word, as in the registry); the data is any
// number of bytes as pairs of hex digits, so any byte value, a string
// without its terminating zero included, is kept exactly. A key with no
// value lines exists on its own.
//
// The file comes from outside, so the parser trusts nothing: a bad line is
// skipped (and reported), the limits of settings_store.h are enforced, a
// value line before any key is skipped, a repeated key adds to the first one
// and a repeated value name keeps the first value. Comments, and every line
// skipped, are kept: the writer puts them back after the first line, a
// skipped one as a comment that begins with kUnreadableLineNote, so that a
// damaged store stays writable and loses no line, and no value read as
// missing (or shadowed by a first one) comes back after a change.
#include "platform/settings_format.h"

#include "platform/settings_store.h"

namespace dl::platform {

const char kUnreadableLineNote[] = "# unreadable: ";

namespace {

constexpr std::string_view kMagic = "WsSettings 1";

// A kept line never ends in a CR: the parser takes one CR off a line's end,
// so a note that ended in one would read back changed.
void keep_note(SettingsDocument& doc, std::string note) {
  while (!note.empty() && note.back() == '\r') note.pop_back();
  doc.notes.push_back(std::move(note));
}

void keep_unreadable(SettingsDocument& doc, std::string_view line) {
  keep_note(doc, kUnreadableLineNote + std::string(line));
}
constexpr char kHexDigits[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte that is never raw in a key path or a value name.
bool never_raw(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '%' || c == '[' || c == ']' || c == '=';
}

bool needs_escape(unsigned char c) { return never_raw(c) || c == '#'; }

void append_escaped(std::string& out, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c)) {
      out.push_back('%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<char>((high << 4) | low));
      i += 2;
    } else if (never_raw(c)) {
      return false;  // a raw byte that the writer always escapes
    } else {
      out.push_back(text[i]);
    }
  }
  return true;
}

bool parse_hex_data(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0 || text.size() / 2 > kMaxValueData) return false;
  out.resize(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<char>((high << 4) | low);
  }
  return true;
}

bool parse_type(std::string_view text, uint32_t& type) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  type = static_cast<uint32_t>(value);
  return true;
}

// Whether path lies strictly below ancestor.
bool is_below(std::string_view path, std::string_view ancestor) {
  if (ancestor.empty()) return !path.empty();
  return path.size() > ancestor.size() && path[ancestor.size()] == '\\' &&
         equals_no_case(path.substr(0, ancestor.size()), ancestor);
}

bool parse_value_line(std::string_view line, SettingsKey& key) {
  const size_t equals = line.find('=');
  const size_t colon = equals == std::string_view::npos ? equals : line.find(':', equals + 1);
  if (colon == std::string_view::npos) return false;
  SettingsEntry entry;
  if (!unescape(line.substr(0, equals), entry.name) || !valid_value_name(entry.name) ||
      !parse_type(line.substr(equals + 1, colon - equals - 1), entry.type) ||
      !parse_hex_data(line.substr(colon + 1), entry.data)) {
    return false;
  }
  if (find_entry(key, entry.name) != nullptr) return false;
  key.values.push_back(std::move(entry));
  return true;
}

}  // namespace

bool valid_key_path(std::string_view path) {
  if (path.empty()) return true;
  if (path.size() > kMaxKeyPath || path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    const size_t length = (end == std::string_view::npos ? path.size() : end) - start;
    if (length == 0 || length > kMaxKeyComponent) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool valid_value_name(std::string_view name) {
  return name.size() <= kMaxValueName && name.find('\0') == std::string_view::npos;
}

SettingsKey* SettingsDocument::find_key(std::string_view path) {
  for (SettingsKey& key : keys) {
    if (equals_no_case(key.path, path)) return &key;
  }
  return nullptr;
}

bool SettingsDocument::key_exists(std::string_view path) const {
  if (path.empty()) return true;
  for (const SettingsKey& key : keys) {
    if (equals_no_case(key.path, path) || is_below(key.path, path)) return true;
  }
  return false;
}

bool SettingsDocument::has_sub_keys(std::string_view path) const {
  for (const SettingsKey& key : keys) {
    if (is_below(key.path, path)) return true;
  }
  return false;
}

SettingsKey& SettingsDocument::add_key(std::string_view path) {
  if (SettingsKey* key = find_key(path)) return *key;
  // Ancestors are stored too, so that they outlive the removal of this key.
  const size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) add_key(path.substr(0, slash));
  keys.push_back(SettingsKey{std::string(path), {}});
  return keys.back();
}

bool SettingsDocument::remove_key(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) add_key(path.substr(0, slash));
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (equals_no_case(it->path, path)) {
      keys.erase(it);
      return true;
    }
  }
  return false;
}

SettingsEntry* find_entry(SettingsKey& key, std::string_view name) {
  for (SettingsEntry& entry : key.values) {
    if (equals_no_case(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool parse_settings(std::string_view text, SettingsDocument& doc) {
  doc.keys.clear();
  doc.notes.clear();
  doc.writable = true;
  bool clean = true;
  if (text.size() > kMaxSettingsFile) {
    text = text.substr(0, kMaxSettingsFile);
    clean = false;
    doc.writable = false;  // the rest was never read, so a rewrite would cut it
  }
  SettingsKey* current = nullptr;
  bool first = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (line != kMagic) {
        clean = false;  // not one of our files: read what parses, no more
        doc.writable = false;
      }
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '#') {
      keep_note(doc, std::string(line));
      continue;
    }
    if (line[0] == '[') {
      std::string path;
      if (line.size() < 2 || line.back() != ']' || !unescape(line.substr(1, line.size() - 2), path) ||
          !valid_key_path(path)) {
        clean = false;
        keep_unreadable(doc, line);
        current = nullptr;  // its value lines have no key to go to
        continue;
      }
      current = &doc.add_key(path);
      continue;
    }
    if (current == nullptr || !parse_value_line(line, *current)) {
      clean = false;
      keep_unreadable(doc, line);
    }
  }
  return clean;
}

std::string serialize_settings(const SettingsDocument& doc) {
  std::string out(kMagic);
  out.push_back('\n');
  for (const std::string& note : doc.notes) {
    out += note;
    out.push_back('\n');
  }
  for (const SettingsKey& key : doc.keys) {
    out.push_back('[');
    append_escaped(out, key.path);
    out += "]\n";
    for (const SettingsEntry& entry : key.values) {
      append_escaped(out, entry.name);
      out.push_back('=');
      out += std::to_string(entry.type);
      out.push_back(':');
      const size_t start = out.size();
      out.resize(start + 2 * entry.data.size());
      for (size_t i = 0; i < entry.data.size(); ++i) {
        const auto c = static_cast<unsigned char>(entry.data[i]);
        out[start + 2 * i] = kHexDigits[c >> 4];
        out[start + 2 * i + 1] = kHexDigits[c & 0xF];
      }
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace dl::platform
