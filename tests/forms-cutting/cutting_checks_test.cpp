// The OK checks of both dialogs, the highlighting and the values of a
// material row.
#include <gtest/gtest.h>

#include "cutting_test_support.h"
#include "forms/cutting/cutting_checks.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

// Values that pass every plasma check.
CuttingFieldValues Good() {
  // Pierce 3.0 is above cut height 1.5, speed 20 and voltage 120 lie inside their ranges, and
  // Option 3 at 0.0 only matters once torch return is checked.
  CuttingFieldValues v;
  v.text[kFieldPierce] = "3.0";
  v.text[kFieldPierceTime] = "0.5";
  v.text[kFieldCutHeight] = "1.5";
  v.text[kFieldCutSpeed] = "20.0";
  v.text[kFieldCurrent] = "45.0";
  v.text[kFieldArcVoltage] = "120.0";
  v.text[kFieldOption3] = "0.0";
  return v;
}

// One OK-check case: texts replace those of Good(), checked lists the boxes to set, and message,
// when not null, must be the start of the resulting message text.
struct OkCase {
  const char* what;
  std::vector<std::pair<int, const char*>> texts;
  std::vector<int> checked;
  bool test_run;
  OkVerdict verdict;
  const char* message;  // start of the text
};

void RunOkCases(MaterialKind kind, const std::vector<OkCase>& cases) {
  for (const OkCase& c : cases) {
    CuttingFieldValues v = Good();
    // Each case starts again from Good(), so a refusal can only come from the fields that case
    // overrides.
    for (const auto& [f, text] : c.texts) v.text[f] = text;
    for (int f : c.checked) v.checked[f] = true;
    const OkCheck check = CheckCuttingOk(kind, v, c.test_run);
    EXPECT_EQ(check.verdict, c.verdict) << c.what;
    if (c.message) {
      // rfind from position 0 returns 0 only when the text starts with c.message, so only a prefix
      // is compared.
      EXPECT_EQ(check.message.text.rfind(c.message, 0), 0u) << c.what << ": " << check.message.text;
    }
  }
}

constexpr const char* kHeight = "La hauteur de percage ne peut être inférieure à la hauteur de coupe";
constexpr const char* kSpeed = "Vitesse de coupe invalide (0.1<Vitesse<500)";
constexpr const char* kVoltage = "Consigne tension d'arc invalide (50<Tension<350)";
constexpr const char* kTransfer = "La hauteur de transfert doit être > 0mm";
// Only the first line of the question; the full text is checked in MessagesAreInputErrorBoxes.
constexpr const char* kQuestion = "Confirmez-vous le lancement du parcour de test\n";

TEST(CuttingOk, PlasmaChecksInOrderWithTheirBoundaries) {
  // With ',' pinned, "1,5" and "1.4" both convert, so reading accepts either separator.
  testing::ScopedDecimalSeparator sep(',');
  // Bounds are strict: a pierce height equal to the cut height passes, speeds 0.1 and 500 and
  // voltages 50 and 350 are refused, while 499,9 and 50.1 pass, and text after ';' is ignored.
  // Height is checked before speed, and voltage is read only with THC active and before the
  // transfer check. A test run skips voltage and transfer but still checks height and speed first.
  const std::vector<OkCase> cases = {
      {"good", {}, {}, false, OkVerdict::kAccepted, nullptr},
      {"equal heights", {{kFieldPierce, "1,5"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"pierce below cut", {{kFieldPierce, "1.4"}}, {}, false, OkVerdict::kRefused, kHeight},
      {"speed 500", {{kFieldCutSpeed, "500"}}, {}, false, OkVerdict::kRefused, kSpeed},
      {"speed 0.1", {{kFieldCutSpeed, "0.1"}}, {}, false, OkVerdict::kRefused, kSpeed},
      {"speed empty", {{kFieldCutSpeed, ""}}, {}, false, OkVerdict::kRefused, kSpeed},
      {"speed 499,9", {{kFieldCutSpeed, "499,9"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"speed 0.2 ; comment", {{kFieldCutSpeed, " 0.2 ; lent"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"height before speed", {{kFieldPierce, "1"}, {kFieldCutSpeed, "0"}}, {}, false, OkVerdict::kRefused, kHeight},
      {"50 V", {{kFieldArcVoltage, "50"}}, {kFieldThcActive}, false, OkVerdict::kRefused, kVoltage},
      {"350 V", {{kFieldArcVoltage, "350"}}, {kFieldThcActive}, false, OkVerdict::kRefused, kVoltage},
      {"50.1 V", {{kFieldArcVoltage, "50.1"}}, {kFieldThcActive}, false, OkVerdict::kAccepted, nullptr},
      {"20 V, THC off", {{kFieldArcVoltage, "20"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"transfer 0", {}, {kFieldTorchReturn}, false, OkVerdict::kRefused, kTransfer},
      {"transfer 0.1", {{kFieldOption3, "0.1"}}, {kFieldTorchReturn}, false, OkVerdict::kAccepted, nullptr},
      {"voltage before transfer", {{kFieldArcVoltage, "20"}}, {kFieldThcActive, kFieldTorchReturn}, false,
       OkVerdict::kRefused, kVoltage},
      {"test run skips voltage and transfer", {{kFieldArcVoltage, "20"}}, {kFieldThcActive, kFieldTorchReturn}, true,
       OkVerdict::kAskTestRun, kQuestion},
      {"test run after the speed check", {{kFieldCutSpeed, "500"}}, {}, true, OkVerdict::kRefused, kSpeed},
      {"test run after the height check", {{kFieldPierce, "1"}}, {}, true, OkVerdict::kRefused, kHeight},
  };
  RunOkCases(MaterialKind::kPlasma, cases);
}

// Each field the callers read must convert even when it has no range check. The arc voltage is
// read only when THC is active, and a conversion failure is reported before the test-run question.
TEST(CuttingOk, EveryNumberTheCallersReadMustConvert) {
  constexpr const char* kConversion = "'abc' n'est pas une valeur";
  const std::vector<OkCase> cases = {
      {"pierce", {{kFieldPierce, "abc"}}, {}, false, OkVerdict::kRefused, kConversion},
      {"speed", {{kFieldCutSpeed, "abc"}}, {}, false, OkVerdict::kRefused, kConversion},
      {"pierce time", {{kFieldPierceTime, "abc"}}, {}, false, OkVerdict::kRefused, kConversion},
      {"current", {{kFieldCurrent, "abc"}}, {}, false, OkVerdict::kRefused, kConversion},
      {"option 3", {{kFieldOption3, "abc"}}, {}, false, OkVerdict::kRefused, kConversion},
      {"voltage with THC", {{kFieldArcVoltage, "abc"}}, {kFieldThcActive}, false, OkVerdict::kRefused, kConversion},
      {"voltage without THC is not read", {{kFieldArcVoltage, "abc"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"before the test-run question", {{kFieldCurrent, "abc"}}, {}, true, OkVerdict::kRefused, kConversion},
  };
  RunOkCases(MaterialKind::kPlasma, cases);
}

// Oxy-fuel keeps the speed and voltage checks; a THC box that is set still brings the voltage
// check even though the oxy-fuel form does not show it.
TEST(CuttingOk, OxyFuelHasNoHeightOrTransferCheck) {
  const std::vector<OkCase> cases = {
      {"pierce below cut", {{kFieldPierce, "0.5"}}, {}, false, OkVerdict::kAccepted, nullptr},
      {"transfer 0", {}, {kFieldTorchReturn}, false, OkVerdict::kAccepted, nullptr},
      {"speed 500", {{kFieldCutSpeed, "500"}}, {}, false, OkVerdict::kRefused, kSpeed},
      {"hidden THC from the table, 20 V", {{kFieldArcVoltage, "20"}}, {kFieldThcActive}, false, OkVerdict::kRefused,
       kVoltage},
      {"test run", {{kFieldArcVoltage, "20"}}, {kFieldThcActive}, true, OkVerdict::kAskTestRun, kQuestion},
  };
  RunOkCases(MaterialKind::kOxyFuel, cases);
}

// Refusals come as "Erreur de saisie" boxes with the error icon, while the test-run question is a
// Yes/No "Confirmation" box with the question icon.
TEST(CuttingOk, MessagesAreInputErrorBoxes) {
  CuttingFieldValues v = Good();
  v.text[kFieldCutSpeed] = "0";
  const OkCheck check = CheckCuttingOk(MaterialKind::kPlasma, v, false);
  EXPECT_EQ(check.message.caption, "Erreur de saisie");
  EXPECT_EQ(check.message.flags, platform::kMbIconError);
  const OkCheck question = CheckCuttingOk(MaterialKind::kPlasma, Good(), true);
  EXPECT_EQ(question.message.caption, "Confirmation");
  EXPECT_EQ(question.message.text,
            "Confirmez-vous le lancement du parcour de test\n(qui se fera sans THC et sans contrôle du retour de poste) ?");
  EXPECT_EQ(question.message.flags, platform::kMbYesNo | platform::kMbIconQuestion);
}

// Row 12 holds its row number, a name, numbers written with either separator and Y/N boxes; the
// other rows stay as EmptyMaterialTable leaves them.
MaterialTableData TableWithRow12() {
  MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
  const char* row[] = {"12", "Acier 3-4", "3", "0,5", "1.5", "20", "Y", "N", "120", "N", "45", "Y", "N", "2"};
  for (int c = 0; c < kMaterialColumns; ++c) t.cell(c, 12) = row[c];
  return t;
}

// An empty combo names no material, so every field is red except the three options, which keep
// their paint.
TEST(CuttingHighlight, EmptyComboPaintsNineRedAndKeepsTheOptions) {
  const auto paint = HighlightFields(TableWithRow12(), "", Good());
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    const bool option = f == kFieldOption1 || f == kFieldOption2 || f == kFieldOption3;
    EXPECT_EQ(paint[f], option ? FieldPaint::kKeep : FieldPaint::kRed) << CuttingFieldOf(f).control;
  }
}

TEST(CuttingHighlight, ComparesWithTheRowOfTheEntry) {
  testing::ScopedDecimalSeparator sep(',');
  const MaterialTableData t = TableWithRow12();
  std::string message_text;
  CuttingMessage message;
  // Row 12 turns into field values: numbers are rewritten with the current separator, so "20"
  // becomes "20,0", and "Y" sets a box.
  const auto values = MaterialRowValues(t.cells[12], 12, &message);
  ASSERT_TRUE(values.has_value()) << message.text;
  EXPECT_EQ(values->text[kFieldPierceTime], "0,5");
  EXPECT_EQ(values->text[kFieldCutSpeed], "20,0");
  EXPECT_TRUE(values->checked[kFieldSingleProbing]);
  EXPECT_TRUE(values->checked[kFieldOption1]);
  EXPECT_FALSE(values->checked[kFieldThcActive]);
  // Values taken from the row itself paint every field normal.
  for (FieldPaint p : HighlightFields(t, "12 - Acier 3-4", *values)) EXPECT_EQ(p, FieldPaint::kNormal);

  // A speed of 20.00001 against 20 stays within tolerance, while a current of 46 against 45, a set
  // box against "N" and a non-number option all turn red. The row is found from the number before
  // the dash, so the typed name does not matter.
  CuttingFieldValues changed = *values;
  changed.text[kFieldCutSpeed] = "20.00001";  // within the tolerance
  changed.text[kFieldCurrent] = "46";
  changed.checked[kFieldOption2] = true;
  changed.text[kFieldOption3] = "x";  // not a number: differs
  const auto paint = HighlightFields(t, "12 - typed name", changed);
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    const bool red = f == kFieldCurrent || f == kFieldOption2 || f == kFieldOption3;
    EXPECT_EQ(paint[f], red ? FieldPaint::kRed : FieldPaint::kNormal) << CuttingFieldOf(f).control;
  }
}

TEST(CuttingHighlight, RowOutsideTheTableIsNoMaterial) {
  // Rows 0, 99 and 150 lie outside the table, so every field, options included, is red.
  for (const char* entry : {"0 - x", "99 - x", "150 - Loin"}) {
    for (FieldPaint p : HighlightFields(TableWithRow12(), entry, Good())) EXPECT_EQ(p, FieldPaint::kRed) << entry;
  }
  MaterialTableData t = TableWithRow12();
  t.cell(kColCutSpeed, 12) = "vite";  // a cell that is not a number only paints its field
  CuttingFieldValues v = Good();
  v.text[kFieldCutSpeed] = "0,0";
  EXPECT_EQ(HighlightFields(t, "12 - Acier 3-4", v)[kFieldCutSpeed], FieldPaint::kRed);
}

TEST(CuttingMaterialChoice, FindsTheExactEntryAndRefusesARowWithANonNumber) {
  MaterialTableData t = TableWithRow12();
  // Matching is exact and case-sensitive, and a row with no name still has the entry "5 - ".
  EXPECT_EQ(FindMaterialRow(t, "12 - Acier 3-4"), 12);
  EXPECT_EQ(FindMaterialRow(t, "12 - acier 3-4"), std::nullopt);
  EXPECT_EQ(FindMaterialRow(t, "5 - "), 5);  // a row without name still has its entry
  // A non-number in the row makes MaterialRowValues fail with a message that quotes the text and
  // says the values were left unchanged.
  t.cell(kColCurrent, 12) = "fort";
  CuttingMessage message;
  EXPECT_FALSE(MaterialRowValues(t.cells[12], 12, &message).has_value());
  EXPECT_NE(message.text.find("'fort'"), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("n'ont pas été modifiées"), std::string::npos) << message.text;
  // An empty number cell reads 0.
  t.cell(kColCurrent, 12) = "";
  ASSERT_TRUE(MaterialRowValues(t.cells[12], 12, &message).has_value());
}

}  // namespace
}  // namespace crvn::forms
