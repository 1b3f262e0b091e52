// The cutting sections of "CRVN2.INI": defaults, the written order, lenient
// reading across decimal separators, and the oxy-fuel heating-time key.
#include <gtest/gtest.h>

#include "cutting_test_support.h"
#include "forms/cutting/cutting_settings.h"
#include "forms/cutting/host_files.h"

namespace crvn::forms {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// The texts mix both separators and leave some fields empty; THC and Option 2 are the only boxes
// set.
CuttingFieldValues Values() {
  CuttingFieldValues v;
  const char* texts[kCuttingFieldCount] = {"3.5", "0,7", "1.5", "22", "45", "", "", "131.5", "", "", "", "2"};
  for (int f = 0; f < kCuttingFieldCount; ++f) v.text[f] = texts[f];
  v.checked[kFieldThcActive] = true;
  v.checked[kFieldOption2] = true;
  return v;
}

// Without CRVN2.INI every number takes its default, last_used is empty and no box is set.
TEST(CuttingSettings, MissingFileGivesTheDefaults) {
  testing::ScopedHostFolder host;
  const CuttingSettings s = ReadCuttingSettings(ProfileIni(CuttingSettingsPath()), MaterialKind::kPlasma);
  EXPECT_EQ(s.last_used, "");
  const double expected[kCuttingFieldCount] = {3.0, 0.5, 1.5, 1.5, 0, 0, 0, 145.0, 0, 0, 0, 0};
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    EXPECT_EQ(s.number[f], expected[f]) << CuttingFieldOf(f).key;
    EXPECT_FALSE(s.checked[f]);
  }
}

TEST(CuttingSettings, WrittenInTheirOrderUnderACommaLocale) {
  testing::ScopedHostFolder host;
  testing::ScopedDecimalSeparator sep(',');
  ProfileIni ini(CuttingSettingsPath());
  ASSERT_TRUE(WriteCuttingSettings(&ini, MaterialKind::kPlasma, "7 - Tôle", Values()));
  // Keys come out in a fixed order that is not the field order, one CRLF line each. Numbers use
  // the pinned comma and boxes are written as 0 or 1. The ô takes one byte in the file yet reads
  // back as the UTF-8 "Tôle".
  EXPECT_EQ(ReadBytes(host.file("CRVN2.INI")),
            "[CuttingCondition]\r\nLastUsed=7 - T\xF4le\r\nHPercage=3,5\r\nTPercage=0,7\r\nHCoupe=1,5\r\n"
            "Vitesse=22\r\nPalpageOne=0\r\nTHCActif=1\r\nTHCVoltage=131,5\r\nControleRetourPoste=0\r\n"
            "Intensite=45\r\nOption1=0\r\nOption2=1\r\nOption3=2\r\n");
  const CuttingSettings s = ReadCuttingSettings(ini, MaterialKind::kPlasma);
  EXPECT_EQ(s.last_used, "7 - Tôle");
  EXPECT_EQ(s.number[kFieldPierce], 3.5);
  EXPECT_EQ(s.number[kFieldPierceTime], 0.7);
  EXPECT_TRUE(s.checked[kFieldThcActive]);
  EXPECT_TRUE(s.checked[kFieldOption2]);
  EXPECT_FALSE(s.checked[kFieldOption1]);
}

TEST(CuttingSettings, ValuesWrittenUnderTheOtherSeparatorAreKept) {
  testing::ScopedHostFolder host;
  // The file name, section and keys are lowercase here and are still found.
  WriteBytes(host.file("crvn2.ini"),
             "[cuttingcondition]\nhpercage=4.25\nTPercage=0,75\nHCoupe=abc\nVitesse=\nTHCActif=2\nPalpageOne=x\n");
  testing::ScopedDecimalSeparator sep(',');
  // The file is found whatever the case of its name.
  ASSERT_EQ(CuttingSettingsPath(), host.file("crvn2.ini"));
  const CuttingSettings s = ReadCuttingSettings(ProfileIni(CuttingSettingsPath()), MaterialKind::kPlasma);
  // 4.25 converts under the comma separator, "abc" and an empty value fall back to the default,
  // THCActif=2 counts as set and PalpageOne=x as not set.
  EXPECT_EQ(s.number[kFieldPierce], 4.25);
  EXPECT_EQ(s.number[kFieldPierceTime], 0.75);
  EXPECT_EQ(s.number[kFieldCutHeight], 1.5);  // not a number: default
  EXPECT_EQ(s.number[kFieldCutSpeed], 1.5);   // empty: default
  EXPECT_TRUE(s.checked[kFieldThcActive]);
  EXPECT_FALSE(s.checked[kFieldSingleProbing]);
}

TEST(CuttingSettings, EditTextsThatAreNotNumbersAreSavedAsZero) {
  testing::ScopedHostFolder host;
  CuttingFieldValues v = Values();
  v.text[kFieldCutSpeed] = "vite";
  // One line for LastUsed and one per field; the non-number "vite" is written as "0".
  const auto lines = CuttingSettingsLines(MaterialKind::kPlasma, "", v);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[4], (std::pair<std::string, std::string>{"Vitesse", "0"}));
}

TEST(CuttingSettings, OxyFuelHeatingTimeIsReadFromTChauffeOrItsOldKey) {
  testing::ScopedHostFolder host;
  testing::ScopedDecimalSeparator sep('.');
  ProfileIni ini(CuttingSettingsPath());
  // With no file the heating time defaults to 0.5, and the TPercageTChauffe key is read when it is
  // the only key present.
  EXPECT_EQ(ReadCuttingSettings(ini, MaterialKind::kOxyFuel).number[kFieldPierceTime], 0.5);
  WriteBytes(host.file("CRVN2.INI"), "[OxyCuttingCondition]\r\nTPercageTChauffe=12\r\n");
  EXPECT_EQ(ReadCuttingSettings(ini, MaterialKind::kOxyFuel).number[kFieldPierceTime], 12);
  // Once written under TChauffe, that value is the one read back.
  ASSERT_TRUE(WriteCuttingSettings(&ini, MaterialKind::kOxyFuel, "", Values()));
  // Values holds "0,7", which is written as "0.7" under the pinned dot; nothing goes to TPercage
  // or to the plasma section.
  EXPECT_EQ(ini.ReadString("OxyCuttingCondition", "TChauffe", ""), "0.7");
  EXPECT_EQ(ReadCuttingSettings(ini, MaterialKind::kOxyFuel).number[kFieldPierceTime], 0.7);
  EXPECT_FALSE(ini.ValueExists("OxyCuttingCondition", "TPercage"));
  EXPECT_FALSE(ini.SectionExists("CuttingCondition"));
}

}  // namespace
}  // namespace crvn::forms
