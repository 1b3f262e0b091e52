// The material table under a user's hands, offscreen with QTest's events on
// the module's views: a column's edge dragged in the header, a row dragged
// by its number, and every way out of an incomplete row; what the grid got
// and what "Sauvegarder" writes.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "cutting_test_support.h"
#include "forms/cutting/material_form.h"
#include "forms/cutting/material_table_file.h"
#include "forms/support/cp1252.h"
#include "platform/ui_port.h"
#include "view_fixture.h"

namespace crvn::forms {
namespace {

class MaterialView : public Views {
 protected:
  MaterialView() { platform::set_ui(&boxes_); }
  ~MaterialView() override {
    if (table_ != nullptr) host_->destroy(*table_);
    platform::set_ui(nullptr);
  }

  // A plasma table made and shown; its grid's widget.
  QTableWidget* open() {
    if (table_ != nullptr) host_->destroy(*table_);
    table_ = std::make_unique<TMaterialForm>();
    host_->show(*table_);
    auto* t = qobject_cast<QTableWidget*>(view_of(table_->AdvStringGrid1));
    if (t != nullptr) focus(t);
    return t;
  }

  QWidget* view_of(Control* c) {
    auto* view = static_cast<qt::FormView*>(table_->view_data());
    qt::ControlView* cv = view != nullptr ? view->view_of(c) : nullptr;
    return cv != nullptr ? cv->widget() : nullptr;
  }

  // "Sauvegarder" clicked; the table the file then holds.
  MaterialTableData save() {
    QTest::mouseClick(view_of(table_->OKBtn), Qt::LeftButton);
    return DecodeMaterialTable(MaterialKind::kPlasma, testing::ReadBytes(host_folder_.file("MaterialData.txt")));
  }

  static QPoint centre(QTableWidget* t, int col, int row) { return t->visualRect(t->model()->index(row, col)).center(); }

  StringGrid& grid() { return *table_->AdvStringGrid1; }

  testing::ScopedHostFolder host_folder_;
  testing::ScopedDecimalSeparator sep_{','};
  platform::RecordingUi boxes_;
  std::unique_ptr<TMaterialForm> table_;
};

// The table opens with the keyboard on its grid, not on "Sauvegarder": a
// name typed at once, its blank included, goes into the cell shown
// current, and nothing is saved or closed.
TEST_F(MaterialView, ATableJustOpenedTakesTypingIntoItsCurrentCell) {
  table_ = std::make_unique<TMaterialForm>();
  host_->show(*table_);
  auto* t = qobject_cast<QTableWidget*>(view_of(table_->AdvStringGrid1));
  ASSERT_NE(t, nullptr);
  // Activated as a window manager would, nothing clicked inside it.
  t->window()->activateWindow();
  QApplication::setActiveWindow(t->window());
  EXPECT_EQ(QApplication::focusWidget(), t);
  for (const char* key : {"T", "o", "l", "e", " ", "1", "0"}) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(key));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(grid().Cell(kColName, 1), "Tole 10");
  EXPECT_EQ(t->item(1, kColName)->text(), QStringLiteral("Tole 10"));
  EXPECT_TRUE(t->window()->isVisible());
  EXPECT_EQ(table_->ModalResult(), kMrNone);
  EXPECT_FALSE(std::filesystem::exists(host_folder_.file("MaterialData.txt")));
}

TEST_F(MaterialView, ColumnWidthsTheUserDragsAreSavedAndReadBack) {
  QTableWidget* t = open();
  ASSERT_NE(t, nullptr);
  QHeaderView* header = t->horizontalHeader();
  ASSERT_TRUE(header->isVisible());
  struct Drag {
    int col, by, width;
  };
  const Drag drags[] = {{1, 40, 197}, {13, -30, 62}, {1, -100, 97}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.col);
    const QPoint edge(header->sectionViewportPosition(d.col) + header->sectionSize(d.col) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(d.by / 2, 0));
    QTest::mouseMove(header->viewport(), edge + QPoint(d.by, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(d.by, 0));
    EXPECT_EQ(grid().ColWidth(d.col), d.width);
    EXPECT_EQ(header->sectionSize(d.col), d.width);
  }
  const MaterialTableData saved = save();
  EXPECT_EQ(saved.widths[1], 97);
  EXPECT_EQ(saved.widths[13], 62);
  EXPECT_EQ(saved.widths[2], 78);  // untouched: the design's

  t = open();  // read back from the file
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(grid().ColWidth(1), 97);
  EXPECT_EQ(t->horizontalHeader()->sectionSize(1), 97);
  EXPECT_EQ(t->horizontalHeader()->sectionSize(13), 62);
}

// Row 10 dragged to the place of row 3 (the rows scroll up while the
// pointer is above them), row 3 down to row 7, and a press and release on
// one row's number, which moves nothing.
TEST_F(MaterialView, ARowDraggedByItsNumberTakesThePlaceItIsDroppedOn) {
  struct Case {
    int from, to;
  };
  QTableWidget* t = open();
  ASSERT_NE(t, nullptr);
  for (const Case& c : {Case{10, 3}, Case{3, 7}, Case{5, 5}}) {
    SCOPED_TRACE(c.from);
    grid().BeginUpdate();
    for (int r = 1; r <= 12; ++r) grid().SetCell(kColName, r, "M" + std::to_string(r));
    grid().EndUpdate();
    QScrollBar* bar = t->verticalScrollBar();
    bar->setValue(c.from - 2);  // the dragged row in view, the target above the view for the first case
    QCoreApplication::processEvents();
    QTest::mousePress(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 0, c.from));
    for (int i = 0; i < 10 && t->rowAt(0) > c.to; ++i) QTest::mouseMove(t->viewport(), QPoint(10, -5));
    QTest::mouseMove(t->viewport(), centre(t, 0, c.to));
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 0, c.to));
    EXPECT_EQ(grid().Cell(kColName, c.to), "M" + std::to_string(c.from));
    EXPECT_EQ(t->item(c.to, kColName)->text(), QString::fromStdString("M" + std::to_string(c.from)));
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(grid().Cell(kColNumber, r), std::to_string(r));
    const MaterialTableData saved = save();
    EXPECT_EQ(saved.cell(kColName, c.to), "M" + std::to_string(c.from));
    EXPECT_EQ(saved.cell(kColName, c.from), c.from == c.to ? "M" + std::to_string(c.from)
                                                            : "M" + std::to_string(c.from < c.to ? c.from + 1 : c.from - 1));
  }
  // A double click on a number is no drag: the row stays and the grid hears
  // the double click.
  int double_clicks = 0;
  grid().OnDblClickCell = [&](Control&, int col, int row) { double_clicks += col == kColNumber && row == 4; };
  const std::string fourth = grid().Cell(kColName, 4);
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 0, 4));
  QTest::mouseMove(t->viewport(), centre(t, 0, 6));
  EXPECT_EQ(grid().Cell(kColName, 4), fourth);
  EXPECT_EQ(double_clicks, 1);
  EXPECT_TRUE(boxes_.boxes().empty());
}

// A named row without its values may not be left, whichever way the user
// goes: the message names the first missing value, the cursor stands in its
// column of the same row, in the grid and on the screen. Return in an editor
// only ends the edit.
TEST_F(MaterialView, EveryWayOutOfAnIncompleteRowIsChecked) {
  enum Way {
    kTabPastTheEnd,
    kTabFromEditor,
    kBacktabAtTheStart,
    kDown,
    kDownFromEditor,
    kPageDown,
    kClick,
    kPressDraggedAway,
    kReturnInEditor
  };
  struct Case {
    const char* name;
    Way way;
    int col;           // the current column before
    const char* box;   // the message, or none
  };
  const Case cases[] = {
      {"Tab past the last column", kTabPastTheEnd, 13, "Hauteur d'amorçage obligatoire"},
      {"Tab from an editor in the last column", kTabFromEditor, 13, "Hauteur d'amorçage obligatoire"},
      {"Shift+Tab at the first column", kBacktabAtTheStart, 1, "Hauteur d'amorçage obligatoire"},
      {"Down", kDown, 5, "Hauteur d'amorçage obligatoire"},
      {"Down from an editor", kDownFromEditor, 2, "Temps d'amorçage obligatoire"},
      {"Page down", kPageDown, 5, "Hauteur d'amorçage obligatoire"},
      {"a click on another row", kClick, 5, "Hauteur d'amorçage obligatoire"},
      {"a press dragged to another row", kPressDraggedAway, 5, "Hauteur d'amorçage obligatoire"},
      {"Return in an editor", kReturnInEditor, 2, nullptr},
  };
  QTableWidget* t = open();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    grid().SetCell(kColName, 3, "Inox");
    for (int col = kColPierce; col <= kColOption3; ++col) {
      if (!IsMaterialCheckColumn(col)) grid().SetCell(col, 3, "");
    }
    ASSERT_TRUE(grid().SetCurrent(c.col, 3));
    const bool editing = c.way == kTabFromEditor || c.way == kDownFromEditor || c.way == kReturnInEditor;
    if (editing) {
      QTest::keyClicks(t, QStringLiteral("4"));
      ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    }
    QWidget* target = editing ? QApplication::focusWidget() : t;
    switch (c.way) {
      case kTabPastTheEnd:
      case kTabFromEditor: QTest::keyClick(target, Qt::Key_Tab); break;
      case kBacktabAtTheStart: QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier); break;
      case kDown:
      case kDownFromEditor: QTest::keyClick(target, Qt::Key_Down); break;
      case kPageDown: QTest::keyClick(target, Qt::Key_PageDown); break;
      case kClick: QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 1, 6)); break;
      case kPressDraggedAway:
        QTest::mousePress(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 5, 3));
        QTest::mouseMove(t->viewport(), centre(t, 5, 5));
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, centre(t, 5, 6));
        break;
      case kReturnInEditor: QTest::keyClick(target, Qt::Key_Return); break;
    }
    QCoreApplication::processEvents();
    if (editing) {
      EXPECT_EQ(grid().Cell(c.col, 3), "4");  // the edit went in first
    }
    if (c.box != nullptr) {
      ASSERT_EQ(boxes_.boxes().size(), 1u);
      EXPECT_EQ(Cp1252ToUtf8(boxes_.boxes()[0].text), c.box);
    } else {
      EXPECT_TRUE(boxes_.boxes().empty());
    }
    const int col = c.box == nullptr ? c.col : (c.way == kDownFromEditor ? 3 : 2);
    EXPECT_EQ(grid().Row(), 3);
    EXPECT_EQ(grid().Col(), col);
    EXPECT_EQ(t->currentRow(), 3);
    EXPECT_EQ(t->currentColumn(), col);
    EXPECT_EQ(QApplication::focusWidget(), t);  // no editor left open
    EXPECT_TRUE(t->window()->isVisible());  // Return did not press "Sauvegarder"
    EXPECT_EQ(table_->ModalResult(), kMrNone);
  }
}

// A complete row is left as asked: Tab past its last column goes to the
// next row's name, Shift+Tab comes back.
TEST_F(MaterialView, TabWalksACompleteRowIntoTheNext) {
  QTableWidget* t = open();
  ASSERT_NE(t, nullptr);
  const char* values[] = {"Inox", "3", "0,5", "1,5", "20"};
  for (int c = 0; c < 5; ++c) grid().SetCell(kColName + c, 3, values[c]);
  ASSERT_TRUE(grid().SetCurrent(12, 3));
  QTest::keyClick(t, Qt::Key_Tab);
  EXPECT_EQ(grid().Col(), 13);
  QTest::keyClick(t, Qt::Key_Tab);
  EXPECT_EQ(grid().Row(), 4);
  EXPECT_EQ(grid().Col(), kColName);
  EXPECT_EQ(t->currentRow(), 4);
  QTest::keyClick(t, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid().Row(), 3);
  EXPECT_EQ(grid().Col(), 13);
  EXPECT_EQ(t->currentColumn(), 13);
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(QApplication::focusWidget(), t);  // Tab stays in the grid
}

// Tab walks to Opt3 and the row numbers stay in view; Home brings the
// first columns back. A '.' typed into a number cell under a comma locale
// is its decimal comma.
TEST_F(MaterialView, TheNumbersStayInViewAndAPointIsTheDecimalComma) {
  QTableWidget* t = open();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(grid().SetCurrent(kColName, 1));
  while (grid().Col() < kColOption3) QTest::keyClick(t, Qt::Key_Tab);
  ASSERT_EQ(grid().Row(), 1);
  EXPECT_FALSE(t->isColumnHidden(kColNumber));
  EXPECT_EQ(t->columnViewportPosition(kColNumber), 0);
  EXPECT_EQ(t->item(1, kColNumber)->text(), QStringLiteral("1"));
  EXPECT_TRUE(t->viewport()->rect().contains(t->visualRect(t->model()->index(1, kColOption3))));
  QTest::keyClick(t, Qt::Key_Home);
  EXPECT_EQ(grid().Col(), kColName);
  EXPECT_FALSE(t->isColumnHidden(kColName));
  EXPECT_EQ(t->columnViewportPosition(kColName), grid().ColWidth(kColNumber));

  ASSERT_TRUE(grid().SetCurrent(kColPierce, 1));
  for (const char* key : {"3", ".", "5"}) QTest::keyClicks(QApplication::focusWidget(), key);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(grid().Cell(kColPierce, 1), "3,5");
}

}  // namespace
}  // namespace crvn::forms
