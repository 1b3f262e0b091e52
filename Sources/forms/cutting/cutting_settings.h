// The last values of a cutting dialog, kept in "CRVN2.INI": section
// [CuttingCondition] for the plasma dialog, [OxyCuttingCondition] for the
// oxy-fuel one. Numbers are read leniently (either decimal separator) and
// written in the locale's general form; booleans are "1" or "0". A missing
// or malformed value takes its default.
#pragma once
#include <array>
#include <string>

#include "forms/cutting/cutting_fields.h"
#include "forms/support/profile_ini.h"

namespace crvn::forms {

inline constexpr const char* kPlasmaSettingsSection = "CuttingCondition";
inline constexpr const char* kOxySettingsSection = "OxyCuttingCondition";

struct CuttingSettings {
  std::string last_used;  // UTF-8
  std::array<double, kCuttingFieldCount> number{};
  std::array<bool, kCuttingFieldCount> checked{};
};

// The settings of the dialog of kind, key by key in the order LastUsed,
// then the fields in table order. The oxy-fuel heating time is read from
// "TChauffe", or from "TPercageTChauffe" where an older dialog left it.
CuttingSettings ReadCuttingSettings(const ProfileIni& ini, MaterialKind kind);

// The settings as a closing dialog writes them, in the written order
// LastUsed, HPercage, TPercage, HCoupe, Vitesse, PalpageOne, THCActif,
// THCVoltage, ControleRetourPoste, Intensite, Option1, Option2, Option3
// (the oxy-fuel heating time under "TChauffe"). A number edit's value is its
// text under LenientStrToFloat, 0 when the text is not a number.
std::vector<std::pair<std::string, std::string>> CuttingSettingsLines(MaterialKind kind, const std::string& combo_text,
                                                                      const CuttingFieldValues& values);
// Writes those lines in one file write; false when the file could not be written.
bool WriteCuttingSettings(ProfileIni* ini, MaterialKind kind, const std::string& combo_text,
                          const CuttingFieldValues& values);

// The text of the box that reports a failed write of the settings file.
std::string SettingsWriteErrorText(const std::string& path);

}  // namespace crvn::forms
