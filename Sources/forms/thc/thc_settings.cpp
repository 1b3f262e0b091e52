// Reads [PLASMA] through the shared profile-INI reader and the lenient
// number rule ("." or ",", text from ";" on ignored, blanks trimmed, empty
// text 0).
#include "forms/thc/thc_settings.h"

#include <dirent.h>

#include <memory>

#include "forms/support/lenient_number.h"
#include "forms/support/profile_ini.h"
#include "platform/host_folder.h"

namespace crvn::forms {

namespace {

// One key to read: its name, its default text and the float member of ThcSettings it fills.
struct KeyRow {
  const char* key;
  const char* default_text;
  float ThcSettings::*field;
};

constexpr KeyRow kKeys[] = {
    {"THCSourceMini", "0", &ThcSettings::THCSourceMini},
    {"THCSourceMaxi", "1023", &ThcSettings::THCSourceMaxi},
    {"ArcVoltageMini", "0", &ThcSettings::ArcVoltageMini},
    {"ArcVoltageMaxi", "350", &ThcSettings::ArcVoltageMaxi},
    {"DAC_FOR_MIN_ARC_VOLTAGE", "0", &ThcSettings::DAC_FOR_MIN_ARC_VOLTAGE},
    {"DAC_FOR_MAX_ARC_VOLTAGE", "1023", &ThcSettings::DAC_FOR_MAX_ARC_VOLTAGE},
    {"MINI_VOLTAGE", "0", &ThcSettings::MINI_VOLTAGE},
    {"MAXI_VOLTAGE", "350", &ThcSettings::MAXI_VOLTAGE},
};

// Compares a with the NUL-terminated b, folding only A to Z; both must end together, so
// "CRVN2.INI" matches "crvn2.ini" but not "crvn2.ini.bak".
bool SameAsciiCaseBlind(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Unparsable text falls back to the default's value; if that also fails, v stays 0.
float ToFloat(const std::string& text, const char* default_text) {
  double v = 0.0;
  if (!TryLenientStrToFloat(text, &v)) TryLenientStrToFloat(default_text, &v);
  return static_cast<float>(v);
}

}  // namespace

ThcSettings ReadThcSettings(const std::string& path) {
  ThcSettings s;
  ProfileIni ini(path);
  // A missing or unreadable file returns all eight fields at 0, not at their key defaults.
  if (!ini.Exists()) return s;
  for (const KeyRow& row : kKeys) {
    s.*row.field = ToFloat(ini.ReadString(kThcSettingsSection, row.key, row.default_text), row.default_text);
  }
  return s;
}

// Two passes: an exact-case entry wins over case variants, then the first case-blind match in
// readdir order; an unopenable folder or no match gives folder + name.
std::string HostFileCaseBlind(const std::string& name) {
  const std::string folder = platform::host_folder();
  // The deleter closes the directory on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (dir) {
    while (const dirent* e = ::readdir(dir.get())) {
      if (name == e->d_name) return folder + name;
    }
    ::rewinddir(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
      if (SameAsciiCaseBlind(name, e->d_name)) return folder + e->d_name;
    }
  }
  return folder + name;
}

}  // namespace crvn::forms
