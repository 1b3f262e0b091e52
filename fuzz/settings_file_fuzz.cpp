// Fuzz target for the settings file parser: any bytes must parse without a
// fault, and what parsed must write back to a text that parses cleanly to
// the same document. Then keys without sub keys are removed one by one, as
// the store's delete does: a removed key is gone, its parent is stored,
// nothing else changes, and the document still writes back to a text that
// parses cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/settings_format.h"

namespace {

using namespace dl::platform;

void check(bool condition) {
  if (!condition) std::abort();
}

// The text written from doc parses cleanly and writes back the same.
void check_round_trip(const SettingsDocument& doc) {
  const std::string text = serialize_settings(doc);
  SettingsDocument again;
  check(parse_settings(text, again) && serialize_settings(again) == text);
}

void remove_and_check(SettingsDocument& doc, size_t index) {
  const std::string path = doc.keys[index].path;
  const size_t slash = path.rfind('\\');
  const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
  SettingsDocument expected = doc;
  expected.keys.erase(expected.keys.begin() + static_cast<std::ptrdiff_t>(index));
  check(doc.remove_key(path));
  check(doc.find_key(path) == nullptr);
  // A parsed document stores every parent, and a parent is never removed
  // before its sub keys: nothing but the key changes.
  if (!parent.empty()) check(doc.find_key(parent) != nullptr);
  check(serialize_settings(doc) == serialize_settings(expected));
  check(!doc.remove_key(path));
  check_round_trip(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsDocument doc;
  parse_settings(std::string_view(reinterpret_cast<const char*>(data), size), doc);
  check_round_trip(doc);
  for (SettingsKey& key : doc.keys) {
    doc.key_exists(key.path);
    doc.has_sub_keys(key.path);
  }
  // The store deletes only a key without sub keys. The last byte picks the
  // stride of the removals, so every such key can be the first one removed.
  const size_t stride = size ? 1 + data[size - 1] % 7 : 1;
  for (size_t i = 0; i < doc.keys.size();) {
    if (doc.has_sub_keys(doc.keys[i].path)) {
      ++i;
      continue;
    }
    remove_and_check(doc, i);
    i += stride - 1;
  }
  return 0;
}
