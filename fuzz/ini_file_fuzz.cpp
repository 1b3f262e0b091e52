// Fuzz target of the INI reader: parses any bytes, then reads every key it
// found with each typed read (conversion errors are expected), writes one
// value back and renders the file again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using crvn::platform::IniConversionError;
  crvn::platform::IniFile ini;
  ini.parse(std::string_view(reinterpret_cast<const char*>(data), size));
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
    }
  }
  ini.write_string("Debug", "Verbose", std::string_view(reinterpret_cast<const char*>(data), size < 16 ? size : 16));
  (void)ini.to_text();
  return 0;
}
