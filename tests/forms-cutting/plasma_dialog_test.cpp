// The plasma dialog as its user meets it: the opening values, the
// visibility rules, the material choice and its highlighting, "Edition",
// the OK checks through the dialog, and the settings written at every
// closing, cancel included.
#include "dialog_fixture.h"
#include "forms/cutting/material_table_file.h"
#include "forms/cutting/plasma_setting_form.h"

namespace crvn::forms {
namespace {

// Adds helpers on top of CuttingWindowTest for writing a two-row plasma table and for reading
// every field's font colour.
class PlasmaDialogTest : public CuttingWindowTest {
 protected:
  // A table with "Acier" in row 1 and "Inox 3-4" in row 12.
  void WriteTable() {
    MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
    const char* row1[] = {"1", "Acier", "4", "0,8", "2", "30", "N", "N", "", "N", "", "N", "N", ""};
    for (int c = 0; c < kMaterialColumns; ++c) t.cell(c, 1) = row1[c];
    // This row mixes a decimal point ("1.5") with decimal commas.
    const char* row12[] = {"12", "Inox 3-4", "3", "0,5", "1.5", "20", "Y", "Y", "120", "N", "45", "Y", "N", "2"};
    for (int c = 0; c < kMaterialColumns; ++c) t.cell(c, 12) = row12[c];
    WriteHostFile("MaterialData.txt", EncodeMaterialTable(t));
  }
  // Colours come out in field order, so they compare directly with vectors indexed by the kField
  // constants.
  static std::vector<Color> Colors(const TPlasmaSettingForm& d) {
    std::vector<Color> out;
    for (int f = 0; f < kCuttingFieldCount; ++f) out.push_back(d.field(f).GetFont().color);
    return out;
  }
};

// On opening, the combo shows the first listed material's name, but the fields keep the defaults
// rather than that row's values. Only rows with a name are listed, as "number - name". Numbers are
// shown with one decimal and a comma. The THC voltage and transfer height stay hidden while their
// boxes are unticked.
TEST_F(PlasmaDialogTest, OpensWithTheDefaultsAndTheFirstMaterialsName) {
  WriteTable();
  TPlasmaSettingForm d;
  EXPECT_EQ(d.Caption(), "Kelmo Conditions de coupe");
  EXPECT_EQ(d.AdvComboBox1->Text(), "Acier");
  EXPECT_EQ(d.AdvComboBox1->Items(), (std::vector<std::string>{"1 - Acier", "12 - Inox 3-4"}));
  const std::pair<NumberEdit*, const char*> texts[] = {
      {d.HPercage, "3,0"},   {d.TPercage, "0,5"},   {d.HCoupe, "1,5"},         {d.Vitesse, "1,5"},
      {d.Intensite, "0,0"}, {d.THCVoltage, "145,0"}, {d.AdvEditOption3, "0,0"}};
  for (const auto& [edit, text] : texts) EXPECT_EQ(edit->Text(), text) << edit->name();
  for (CheckBox* b : {d.PalpageOne, d.THCActif, d.ControlePoste, d.CheckBoxOption1, d.CheckBoxOption2,
                      d.CheckBoxSimulation}) {
    EXPECT_FALSE(b->Checked()) << b->name();
  }
  EXPECT_FALSE(d.THCVoltage->Visible());
  EXPECT_FALSE(d.LabelVolts->Visible());
  EXPECT_FALSE(d.AdvEditOption3->Visible());
  EXPECT_FALSE(d.LabelmmHTransfert->Visible());
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(PlasmaDialogTest, VisibilityFollowsTheTwoBoxes) {
  TPlasmaSettingForm d;
  d.THCActif->UserClick();
  EXPECT_TRUE(d.THCVoltage->Visible());
  EXPECT_TRUE(d.LabelVolts->Visible());
  EXPECT_EQ(d.THCVoltage->LabelCaption(), "Tension d'arc :");
  // Ticking by program shows the transfer height just as a click would.
  d.ControlePoste->SetChecked(true);  // by the program: the same rule
  EXPECT_TRUE(d.AdvEditOption3->Visible());
  EXPECT_TRUE(d.LabelmmHTransfert->Visible());
  EXPECT_EQ(d.AdvEditOption3->LabelCaption(), "Hauteur Transfert :");
  d.THCActif->UserClick();
  d.ControlePoste->UserClick();
  EXPECT_FALSE(d.THCVoltage->Visible());
  // Hiding an edit also empties its label caption.
  EXPECT_EQ(d.THCVoltage->LabelCaption(), "");
  EXPECT_FALSE(d.AdvEditOption3->Visible());
  EXPECT_EQ(d.AdvEditOption3->LabelCaption(), "");
}

TEST_F(PlasmaDialogTest, ChoosingAMaterialCopiesItsRowAndDifferencesTurnRed) {
  WriteTable();
  TPlasmaSettingForm d;
  // Item 1 is row 12. Its values are copied into the edits with one decimal, and its "Y" columns
  // tick their boxes. Ticking THC also shows the voltage.
  d.AdvComboBox1->UserSelect(1);
  EXPECT_EQ(d.HPercage->Text(), "3,0");
  EXPECT_EQ(d.TPercage->Text(), "0,5");
  EXPECT_EQ(d.Vitesse->Text(), "20,0");
  EXPECT_EQ(d.Intensite->Text(), "45,0");
  EXPECT_EQ(d.AdvEditOption3->Text(), "2,0");
  EXPECT_TRUE(d.PalpageOne->Checked());
  EXPECT_TRUE(d.THCActif->Checked());
  EXPECT_TRUE(d.THCVoltage->Visible());
  EXPECT_TRUE(d.CheckBoxOption1->Checked());
  // Recolouring waits 100 ms. Right after the copy every field matches the row, so none is red.
  ui_.advance_ms(100);
  for (Color c : Colors(d)) EXPECT_EQ(c, kClWindowText);
  // Only the two fields that now differ from row 12 turn red.
  d.Vitesse->UserType("21");
  d.CheckBoxOption2->UserClick();
  ui_.advance_ms(100);
  std::vector<Color> expected(kCuttingFieldCount, kClWindowText);
  expected[kFieldCutSpeed] = expected[kFieldOption2] = kClRed;
  EXPECT_EQ(Colors(d), expected);
}

// At 99 ms nothing has been recoloured yet; at 100 ms it has. With row 1 empty, the three option
// boxes keep their colour, and every other field turns red.
TEST_F(PlasmaDialogTest, WithNoMaterialNineControlsTurnRedAndTheOptionsKeepTheirColour) {
  TPlasmaSettingForm d;  // no table: the combo shows row 1's empty name
  ASSERT_EQ(d.AdvComboBox1->Text(), "");
  ui_.advance_ms(99);
  for (Color c : Colors(d)) EXPECT_EQ(c, kClWindowText);
  ui_.advance_ms(1);
  std::vector<Color> expected(kCuttingFieldCount, kClRed);
  expected[kFieldOption1] = expected[kFieldOption2] = expected[kFieldOption3] = kClWindowText;
  EXPECT_EQ(Colors(d), expected);
  // A typed entry beyond the table is no material: all red, and no box.
  d.AdvComboBox1->UserType("150 - Loin");
  ui_.advance_ms(500);
  for (Color c : Colors(d)) EXPECT_EQ(c, kClRed);
  EXPECT_TRUE(boxes_.boxes().empty());
}

// The speed column holds "vite". The row is rejected before any field changes: the height stays
// "3,0", the box stays unticked despite "Y", and one message quotes the bad value.
TEST_F(PlasmaDialogTest, AMaterialRowWithANonNumberChangesNothingAndSaysSo) {
  MaterialTableData t = EmptyMaterialTable(MaterialKind::kPlasma);
  const char* row[] = {"4", "Alu", "4", "0,5", "1", "vite", "Y", "N", "", "N", "", "N", "N", ""};
  for (int c = 0; c < kMaterialColumns; ++c) t.cell(c, 4) = row[c];
  WriteHostFile("MaterialData.txt", EncodeMaterialTable(t));
  TPlasmaSettingForm d;
  d.AdvComboBox1->UserSelect(0);
  EXPECT_EQ(d.HPercage->Text(), "3,0");
  EXPECT_FALSE(d.PalpageOne->Checked());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("'vite'"), std::string::npos) << BoxTexts()[0];
}

// The table opens at the row of the current entry (12 here). After OK the combo is refilled with
// the new name and the material is chosen again, which replaces the typed speed 33 with the row's
// 20.
TEST_F(PlasmaDialogTest, EditionOpensTheTableAtTheEntrysRowAndRefillsTheCombo) {
  WriteTable();
  TPlasmaSettingForm d;
  int table_row = 0;
  Drive([&](Form& f) {
    auto& table = dynamic_cast<TMaterialForm&>(f);
    table_row = table.AdvStringGrid1->Row();
    table.AdvStringGrid1->SetCell(kColName, 12, "Inox 316");
    table.OKBtn->UserClick();
  });
  d.AdvComboBox1->UserSelect(1);
  d.Vitesse->UserType("33");
  d.ButtonEditMatiereClick();
  EXPECT_EQ(table_row, 12);
  EXPECT_EQ(d.AdvComboBox1->Text(), "12 - Inox 316");
  EXPECT_EQ(d.AdvComboBox1->Items(), (std::vector<std::string>{"1 - Acier", "12 - Inox 316"}));
  EXPECT_EQ(d.Vitesse->Text(), "20,0");  // the material chosen again

  // "Annuler" keeps the combo as it was although a name changed.
  Drive([&](Form& f) {
    auto& table = dynamic_cast<TMaterialForm&>(f);
    table_row = table.AdvStringGrid1->Row();
    table.AdvStringGrid1->SetCell(kColName, 1, "Acier doux");
    table.CancelBtn->UserClick();
  });
  d.AdvComboBox1->UserType("150 - Loin");
  d.ButtonEditMatiereClick();
  // An entry numbered 150 lies outside the table, so the table opens at row 1.
  EXPECT_EQ(table_row, 1);  // outside the table: row 1
  EXPECT_EQ(d.AdvComboBox1->Text(), "150 - Loin");
  EXPECT_EQ(d.AdvComboBox1->Items(), (std::vector<std::string>{"1 - Acier", "12 - Inox 316"}));
}

TEST_F(PlasmaDialogTest, OkChecksRunThroughTheDialog) {
  struct Case {
    const char* speed;
    bool test_run;
    std::vector<int32_t> answers;
    int result;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"500", false, {}, kMrCancel, {"Vitesse de coupe invalide (0.1<Vitesse<500)"}},
      {"499.9", false, {}, kMrOk, {}},
      {"20", true, {platform::kIdNo}, kMrCancel,
       {"Confirmez-vous le lancement du parcour de test\n(qui se fera sans THC et sans contrôle du retour de poste) ?"}},
      {"20", true, {platform::kIdYes}, kMrOk,
       {"Confirmez-vous le lancement du parcour de test\n(qui se fera sans THC et sans contrôle du retour de poste) ?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The fixture's message list is shared by every case in the loop, so it is emptied and
    // re-armed with this case's answers.
    boxes_.clear();
    for (int32_t a : c.answers) boxes_.queue_answer(a);
    TPlasmaSettingForm d;
    Drive([&](Form&) {
      d.Vitesse->UserType(c.speed);
      if (c.test_run) d.CheckBoxSimulation->UserClick();
      // THC on with 20 V and a transfer height of 0: the test run skips both checks.
      if (!d.THCActif->Checked()) d.THCActif->UserClick();
      d.THCVoltage->UserType(c.test_run ? "20" : "120");
      d.m_OkButton->UserClick();
    });
    EXPECT_EQ(d.ShowModal(), c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

// Cancel still writes the [CuttingCondition] section, with CRLF line ends and in a fixed key
// order. "3.5" is stored as "3,5", "Tôle" as its 8-bit byte, and whole values without decimals
// ("THCVoltage=145", "Intensite=0").
TEST_F(PlasmaDialogTest, EveryClosingWritesTheSettingsInTheirOrderAlsoACancel) {
  {
    TPlasmaSettingForm d;
    Drive([&](Form&) {
      d.HPercage->UserType("3.5");  // a point under the decimal comma
      d.AdvComboBox1->UserType("7 - Tôle");
      d.THCActif->UserClick();
      d.m_CancelButton->UserClick();
    });
    EXPECT_EQ(d.ShowModal(), kMrCancel);
  }
  EXPECT_EQ(ReadHostFile("CRVN2.INI"),
            "[CuttingCondition]\r\nLastUsed=7 - T\xF4le\r\nHPercage=3,5\r\nTPercage=0,5\r\nHCoupe=1,5\r\n"
            "Vitesse=1,5\r\nPalpageOne=0\r\nTHCActif=1\r\nTHCVoltage=145\r\nControleRetourPoste=0\r\n"
            "Intensite=0\r\nOption1=0\r\nOption2=0\r\nOption3=0\r\n");
  // A new dialog reads the written settings back. The last entry is shown even though no table row
  // matches it.
  TPlasmaSettingForm again;
  EXPECT_EQ(again.AdvComboBox1->Text(), "7 - Tôle");  // shown although no entry matches
  EXPECT_EQ(again.HPercage->Text(), "3,5");
  EXPECT_TRUE(again.THCActif->Checked());
  EXPECT_TRUE(again.THCVoltage->Visible());
}

}  // namespace
}  // namespace crvn::forms
