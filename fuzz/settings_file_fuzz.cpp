// Fuzz target for the settings file parser: any bytes must parse without a
// fault, and what parsed must write back to a text that parses cleanly to
// the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/settings_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl::platform;
  SettingsDocument doc;
  parse_settings(std::string_view(reinterpret_cast<const char*>(data), size), doc);
  const std::string text = serialize_settings(doc);
  SettingsDocument again;
  if (!parse_settings(text, again) || serialize_settings(again) != text) std::abort();
  for (SettingsKey& key : doc.keys) {
    doc.key_exists(key.path);
    doc.has_sub_keys(key.path);
  }
  return 0;
}
