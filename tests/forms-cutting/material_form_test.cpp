// The material table window: the row-leaving check in the grid, row moves,
// check cells bound to "Y"/"N", and a save that fails keeping it open.
#include <sys/stat.h>
#include <unistd.h>

#include "dialog_fixture.h"
#include "forms/cutting/material_form.h"
#include "forms/cutting/material_table_file.h"

namespace crvn::forms {
namespace {

class MaterialFormTest : public CuttingWindowTest {
 protected:
  // Names a material in row 5 and presses "Sauvegarder": true when the
  // table stayed open (it is then closed with "Annuler").
  bool SaveKeepsTheTableOpen(MaterialTableForm& form) {
    bool stayed_open = false;
    Drive([&](Form& f) {
      form.AdvStringGrid1->SetCell(kColName, 5, "Cuivre");
      form.OKBtn->UserClick();
      stayed_open = f.ModalResult() == kMrNone;
      form.CancelBtn->UserClick();
    });
    return form.ShowModal() == kMrCancel && stayed_open;
  }
};

TEST_F(MaterialFormTest, OpensWithTheDesignAndTheFile) {
  MaterialTableData t = EmptyMaterialTable(MaterialKind::kOxyFuel);
  t.cell(kColName, 2) = "Acier";
  t.cell(kColThcActive, 2) = "Y";
  t.widths[1] = 180;
  WriteHostFile("MaterialDataOxy.txt", EncodeMaterialTable(t));
  TMaterialFormOxy form;
  EXPECT_EQ(form.ClassName(), "TMaterialFormOxy");
  EXPECT_EQ(form.Caption(), "Conditions de coupe Oxy-coupage");
  StringGrid& g = *form.AdvStringGrid1;
  EXPECT_EQ(g.RowCount(), 99);
  EXPECT_EQ(g.ColCount(), 14);
  EXPECT_EQ(g.Cell(3, 0), "Temps\rChauffe");
  EXPECT_EQ(g.Cell(kColName, 2), "Acier");
  EXPECT_TRUE(g.CellChecked(kColThcActive, 2));
  EXPECT_FALSE(g.CellChecked(kColThcActive, 3));
  EXPECT_EQ(g.ColWidth(1), 180);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.EditorAt(kColCutSpeed, 4), CellEditor::Float);
  EXPECT_EQ(g.EditorAt(kColOption1, 4), CellEditor::Check);
  EXPECT_EQ(g.EditorAt(kColName, 4), CellEditor::Text);
  g.UserToggleCheck(kColOption1, 4);
  EXPECT_EQ(g.Cell(kColOption1, 4), "Y");
  g.UserToggleCheck(kColOption1, 4);
  EXPECT_EQ(g.Cell(kColOption1, 4), "N");
}

TEST_F(MaterialFormTest, AnIncompleteRowKeepsTheCursorAndNamesTheMissingValue) {
  TMaterialForm form;
  StringGrid& g = *form.AdvStringGrid1;
  ASSERT_TRUE(g.SetCurrent(1, 3));
  ASSERT_TRUE(g.UserEditCell(kColName, 3, "Inox"));
  ASSERT_TRUE(g.UserEditCell(kColPierce, 3, "3"));
  ASSERT_TRUE(g.UserEditCell(kColPierceTime, 3, "0,5"));
  g.UserClickCell(kColName, 7);
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.Col(), kColCutHeight);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Hauteur de coupe obligatoire");
  EXPECT_EQ(boxes_.boxes()[0].caption, "Erreur de saisie");
  EXPECT_EQ(boxes_.boxes()[0].flags, platform::kMbIconError);

  ASSERT_TRUE(g.UserEditCell(kColCutHeight, 3, "1,5"));
  ASSERT_TRUE(g.UserEditCell(kColCutSpeed, 3, "20"));
  g.UserToggleCheck(kColThcActive, 3);
  g.UserClickCell(kColName, 7);
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.Col(), kColArcVoltage);
  EXPECT_EQ(BoxTexts().back(), "Tension d'arc obligatoire si THC actif");
  ASSERT_TRUE(g.UserEditCell(kColArcVoltage, 3, "120"));
  g.UserClickCell(kColName, 7);
  EXPECT_EQ(g.Row(), 7);
  EXPECT_EQ(boxes_.boxes().size(), 2u);
}

TEST_F(MaterialFormTest, DraggedRowsAreRenumbered) {
  TMaterialForm form;
  StringGrid& g = *form.AdvStringGrid1;
  g.SetCell(kColName, 10, "Dix");
  g.SetCell(kColName, 3, "Trois");
  g.UserMoveRow(10, 3);
  EXPECT_EQ(g.Cell(kColName, 3), "Dix");
  EXPECT_EQ(g.Cell(kColName, 4), "Trois");
  for (int r = 1; r <= 98; ++r) ASSERT_EQ(g.Cell(kColNumber, r), std::to_string(r));

  // An incomplete row dragged away keeps the cursor: leaving it is still
  // refused.
  ASSERT_TRUE(g.SetCurrent(kColName, 4));
  g.UserMoveRow(4, 8);
  EXPECT_EQ(g.Row(), 8);
  EXPECT_EQ(g.Cell(kColName, 8), "Trois");
  g.UserClickCell(kColName, 2);
  EXPECT_EQ(g.Row(), 8);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Hauteur d'amorçage obligatoire");
}

TEST_F(MaterialFormTest, AFailedSaveShowsWhyAndKeepsTheTableOpen) {
  // A folder where the file should be: the rename onto it fails, for root too.
  ASSERT_EQ(::mkdir(host_.file("MaterialData.txt").c_str(), 0700), 0);
  boxes_.clear();
  TMaterialForm form;
  boxes_.clear();
  EXPECT_TRUE(SaveKeepsTheTableOpen(form));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("MaterialData.txt : c'est un dossier."), std::string::npos) << BoxTexts()[0];
  // The edit is still there for a second try.
  EXPECT_EQ(form.AdvStringGrid1->Cell(kColName, 5), "Cuivre");

  ASSERT_EQ(::rmdir(host_.file("MaterialData.txt").c_str()), 0);
  Drive([&](Form&) { form.OKBtn->UserClick(); });
  EXPECT_EQ(form.ShowModal(), kMrOk);
  EXPECT_EQ(DecodeMaterialTable(MaterialKind::kPlasma, ReadHostFile("MaterialData.txt")).cell(kColName, 5), "Cuivre");
}

// 64 KiB of bytes with no size line in them, as a damaged disk leaves.
std::string BinaryBytes() {
  std::string out(64 << 10, '\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return out;
}

TEST_F(MaterialFormTest, ATableFileRefusedAtTheOpeningIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string opening;  // part of the message at the opening
  };
  const Case cases[] = {
      {"too large", std::string("\xFF\xFE", 2) + std::string(kMaxMaterialFileBytes, 'x'), "trop volumineux"},
      {"damaged", BinaryBytes(), "File contains no data or corrupt file " + host_.file("MaterialData.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile("MaterialData.txt", c.bytes);
    boxes_.clear();
    TMaterialForm form;
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(c.opening), std::string::npos) << BoxTexts()[0];

    // No: nothing is written and the table stays open with its edits.
    boxes_.queue_answer(platform::kIdNo);
    EXPECT_TRUE(SaveKeepsTheTableOpen(form));
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_NE(BoxTexts()[1].find("n'a pas pu être lu"), std::string::npos) << BoxTexts()[1];
    EXPECT_EQ(boxes_.boxes()[1].flags, platform::kMbYesNo | platform::kMbIconWarning);
    EXPECT_EQ(ReadHostFile("MaterialData.txt"), c.bytes);

    // Yes: the table replaces it, and a later save asks no more.
    boxes_.queue_answer(platform::kIdYes);
    Drive([&](Form&) { form.OKBtn->UserClick(); });
    EXPECT_EQ(form.ShowModal(), kMrOk);
    EXPECT_EQ(DecodeMaterialTable(MaterialKind::kPlasma, ReadHostFile("MaterialData.txt")).cell(kColName, 5),
              "Cuivre");
    Drive([&](Form&) { form.OKBtn->UserClick(); });
    EXPECT_EQ(form.ShowModal(), kMrOk);
    EXPECT_EQ(BoxTexts().size(), 3u);
  }
}

// The unload ends the table while a box of its "Sauvegarder" is up (the
// question over a refused file, a failed save's error): the box answers as
// closed, and the table's loop ends as cancelled all the same, nothing
// written.
TEST_F(MaterialFormTest, TheUnloadEndsTheTableUnderTheBoxItsSaveShows) {
  // Every box ends the modal forms, as the unload does, then answers as a
  // closed box.
  struct EndingUi : platform::RecordingUi {
    Form* table = nullptr;
    int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) override {
      RecordingUi::message_box(text, caption, flags);
      if (table != nullptr) table->EndModal();
      return (flags & 0xFu) == platform::kMbYesNo ? platform::kIdNo : platform::kIdOk;
    }
  };
  struct Case {
    const char* what;
    bool folder_in_place;  // else a damaged file
  };
  const Case cases[] = {{"question over a refused file", false}, {"a failed save's error", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = host_.file("MaterialData.txt");
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    if (c.folder_in_place) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else {
      WriteHostFile("MaterialData.txt", BinaryBytes());
    }
    TMaterialForm form;
    EndingUi ui;
    ui.table = &form;
    platform::set_ui(&ui);
    bool ended = false;
    Drive([&](Form& f) {
      form.OKBtn->UserClick();
      ended = f.ModalStep();
    });
    EXPECT_EQ(form.ShowModal(), kMrCancel);
    platform::set_ui(&boxes_);
    EXPECT_TRUE(ended);
    EXPECT_EQ(ui.boxes().size(), 1u);
    if (!c.folder_in_place) {
      EXPECT_EQ(ReadHostFile("MaterialData.txt"), BinaryBytes());
    }
    ::rmdir(path.c_str());
  }
}

TEST_F(MaterialFormTest, AFifoOrAReadOnlyTableIsRefusedAndLeftAsItWas) {
  // A FIFO in the table's place: refused unopened, so the window opens at
  // once; it holds no materials to ask about, and the save is refused.
  const std::string path = host_.file("MaterialData.txt");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  boxes_.clear();
  TMaterialForm fifo_form;
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Erreur de lecture du fichier " + path + " : ce n'est pas un fichier ordinaire.");
  EXPECT_TRUE(SaveKeepsTheTableOpen(fifo_form));
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "Erreur d'écriture du fichier " + path + " : ce n'est pas un fichier ordinaire.");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::unlink(path.c_str()), 0);

  // A table without any write bit (root's save included).
  WriteHostFile("MaterialData.txt", EncodeMaterialTable(EmptyMaterialTable(MaterialKind::kPlasma)));
  const std::string old = ReadHostFile("MaterialData.txt");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  boxes_.clear();
  TMaterialForm form;
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(SaveKeepsTheTableOpen(form));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Erreur d'écriture du fichier " + path + " : accès refusé.");
  EXPECT_EQ(ReadHostFile("MaterialData.txt"), old);
}

}  // namespace
}  // namespace crvn::forms
