// The settings store's file: its in-memory document, the parser and the
// writer. The format is described at the top of settings_format.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace dl::platform {

struct SettingsEntry {
  std::string name;
  uint32_t type = 0;
  std::string data;
};

struct SettingsKey {
  std::string path;  // as first spelled; compared without regard to case
  std::vector<SettingsEntry> values;
};

struct SettingsDocument {
  std::vector<SettingsKey> keys;
  // Lines that hold no record, kept so that a rewrite loses none of them:
  // comments as they were, and lines that could not be read, turned into
  // comments (so a value never comes back from one). Written after the
  // first line.
  std::vector<std::string> notes;
  // False for a text that is not a store of ours (its first line is not
  // the magic line) or is over the file limit: what parses of it is read,
  // but it is never written over.
  bool writable = true;

  SettingsKey* find_key(std::string_view path);
  // Stored, an ancestor of a stored key, or the root (empty path).
  bool key_exists(std::string_view path) const;
  bool has_sub_keys(std::string_view path) const;
  // The stored key, added when missing.
  SettingsKey& add_key(std::string_view path);
  bool remove_key(std::string_view path);
};

SettingsEntry* find_entry(SettingsKey& key, std::string_view name);

// A key path: empty (the root), or components of 1..255 bytes separated by
// single backslashes, no zero byte, at most 4096 bytes in all.
bool valid_key_path(std::string_view path);
// A value name: at most 16383 bytes, no zero byte (empty is the default value).
bool valid_value_name(std::string_view name);

// Reads a file's text. Lines that do not parse, or that break a limit, are
// skipped as records, kept in notes, and make the result false; doc keeps
// every line that parsed.
bool parse_settings(std::string_view text, SettingsDocument& doc);
std::string serialize_settings(const SettingsDocument& doc);

// The prefix of the comment that keeps a line the parser could not read.
extern const char kUnreadableLineNote[];

}  // namespace dl::platform
