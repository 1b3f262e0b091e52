// Reading and writing the cutting sections of "CRVN2.INI".
#include "forms/cutting/cutting_settings.h"

#include "forms/support/cp1252.h"
#include "forms/support/lenient_number.h"

namespace crvn::forms {
namespace {

// Key under which the oxy-fuel dialog reads and writes its pierce-time field.
constexpr const char* kHeatingTimeKey = "TChauffe";
// Read only when "TChauffe" is absent; it is never written back.
constexpr const char* kOldHeatingTimeKey = "TPercageTChauffe";

// The order in which a closing dialog writes the fields.
constexpr std::array<int, kCuttingFieldCount> kWrittenOrder = {
    kFieldPierce,     kFieldPierceTime,  kFieldCutHeight, kFieldCutSpeed, kFieldSingleProbing, kFieldThcActive,
    kFieldArcVoltage, kFieldTorchReturn, kFieldCurrent,   kFieldOption1,  kFieldOption2,       kFieldOption3,
};

const char* Section(MaterialKind kind) {
  return kind == MaterialKind::kPlasma ? kPlasmaSettingsSection : kOxySettingsSection;
}

// Only the oxy-fuel pierce-time field differs from the table's key.
const char* KeyOf(MaterialKind kind, int field) {
  if (kind == MaterialKind::kOxyFuel && field == kFieldPierceTime) return kHeatingTimeKey;
  return CuttingFieldOf(field).key;
}

// The number under key, or def when it is missing, empty or not a number.
double ReadNumber(const ProfileIni& ini, const char* section, const char* key, double def) {
  // Read with an empty default: a missing or empty value, or text like "abc", gives def, while
  // "12,5" or "12.5" gives 12.5.
  const std::string text = ini.ReadString(section, key, std::string());
  double value = def;
  if (text.empty() || !TryLenientStrToFloat(text, &value)) return def;
  return value;
}

// A missing key reads as "0", so it is false; "2" is true and "x" is false.
bool ReadFlag(const ProfileIni& ini, const char* section, const char* key) {
  double value = 0;
  if (!TryLenientStrToFloat(ini.ReadString(section, key, "0"), &value)) return false;
  return value != 0;
}

// A text that does not parse is saved as 0.
double EditValue(const std::string& text) {
  double value = 0;
  return TryLenientStrToFloat(text, &value) ? value : 0.0;
}

}  // namespace

CuttingSettings ReadCuttingSettings(const ProfileIni& ini, MaterialKind kind) {
  const char* section = Section(kind);
  CuttingSettings s;
  s.last_used = Cp1252ToUtf8(ini.ReadString(section, "LastUsed", std::string()));
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    const CuttingFieldInfo& info = CuttingFieldOf(f);
    if (info.check) {
      // Check fields always use the table key as it stands, with no oxy-fuel renaming.
      s.checked[f] = ReadFlag(ini, section, info.key);
      continue;
    }
    const char* key = KeyOf(kind, f);
    // The fallback applies only when the new key is missing entirely; an empty "TChauffe" takes
    // the default instead.
    if (kind == MaterialKind::kOxyFuel && f == kFieldPierceTime && !ini.ValueExists(section, key)) {
      key = kOldHeatingTimeKey;
    }
    s.number[f] = ReadNumber(ini, section, key, info.default_value);
  }
  return s;
}

std::vector<std::pair<std::string, std::string>> CuttingSettingsLines(MaterialKind kind, const std::string& combo_text,
                                                                      const CuttingFieldValues& values) {
  std::vector<std::pair<std::string, std::string>> lines;
  // Stored in CP1252 and turned back into UTF-8 by ReadCuttingSettings.
  lines.emplace_back("LastUsed", Utf8ToCp1252(combo_text));
  for (int f : kWrittenOrder) {
    const CuttingFieldInfo& info = CuttingFieldOf(f);
    // Up to 15 significant digits with the locale's decimal separator; for example, "abc" is
    // written as 0.
    std::string value = info.check ? (values.checked[f] ? "1" : "0")
                                   : FormatGeneral(EditValue(values.text[f]), 15, DecimalSeparator());
    lines.emplace_back(KeyOf(kind, f), std::move(value));
  }
  return lines;
}

bool WriteCuttingSettings(ProfileIni* ini, MaterialKind kind, const std::string& combo_text,
                          const CuttingFieldValues& values) {
  // The whole list goes into a single WriteStrings call.
  return ini->WriteStrings(Section(kind), CuttingSettingsLines(kind, combo_text, values));
}

std::string SettingsWriteErrorText(const std::string& path) {
  return "Impossible d'écrire le fichier " + path;
}

}  // namespace crvn::forms
