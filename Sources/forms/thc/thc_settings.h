// The THC window's settings: the eight keys of section [PLASMA] in the
// dialogs' settings file "CRVN2.ini" of the host folder, read once when the
// window is built.
#pragma once
#include <string>

namespace crvn::forms {

// Named as the keys they hold; all 0 when the file does not exist.
struct ThcSettings {
  float THCSourceMini = 0.0f;   // raw target input at ArcVoltageMini
  float THCSourceMaxi = 0.0f;   // raw target input at ArcVoltageMaxi
  float ArcVoltageMini = 0.0f;  // voltage scale, target from an analog input
  float ArcVoltageMaxi = 0.0f;
  float DAC_FOR_MIN_ARC_VOLTAGE = 0.0f;  // DAC points at MINI_VOLTAGE
  float DAC_FOR_MAX_ARC_VOLTAGE = 0.0f;  // DAC points at MAXI_VOLTAGE
  float MINI_VOLTAGE = 0.0f;    // voltage scale, target from the PC
  float MAXI_VOLTAGE = 0.0f;
};

constexpr const char* kThcSettingsFile = "CRVN2.ini";
constexpr const char* kThcSettingsSection = "PLASMA";

// Reads the settings from the INI file at path. A missing file leaves all
// eight at 0; a missing key, or a value that is not a number, takes the
// key's default ("0", "1023", "0", "350", "0", "1023", "0", "350").
ThcSettings ReadThcSettings(const std::string& path);

// The path of name in the host folder, matched without regard to ASCII
// case ("CRVN2.INI" and "CRVN2.ini" are one file); the exact-case path
// when no entry matches.
std::string HostFileCaseBlind(const std::string& name);

}  // namespace crvn::forms
