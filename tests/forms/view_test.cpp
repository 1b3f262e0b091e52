// The Qt views offscreen: for each control kind, the widget mirrors what
// the program set on the model, and what the user does on the widget
// reaches the model through its entry points (a check the model refuses
// goes back). The module is opened with a QApplication of the test's own,
// as a host that runs Qt would have one: the module uses it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <functional>
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"
#include "forms/controls/memo.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "forms/controls/string_grid.h"
#include "forms/qt/qt_module.h"
#include "view_fixture.h"

namespace crvn::forms {
namespace {

TEST_F(Views, TheModuleUsesTheHostsApplication) {
  ASSERT_NE(host_, nullptr);
  EXPECT_EQ(QCoreApplication::instance(), app_);
  host_->show(form_);
  // view_data() holds the Qt window only once the host has shown the form, so the cast and the
  // null check come after show().
  auto* view = static_cast<qt::FormView*>(form_.view_data());
  ASSERT_NE(view, nullptr);
  form_.SetCaption("Contrôle THC");
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Contrôle THC"));
  EXPECT_EQ(view->size(), QSize(400, 300));
  view->close();  // the close box: the model hides the form
  // Closing the Qt window reaches the model, so Visible() turns false rather than the widget just
  // hiding on its own.
  EXPECT_FALSE(form_.Visible());
}

TEST(ViewTexts, ValidUtf8IsShownAsItIsAndOtherBytesAsLatin1) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"Entr\xC3\xA9" "es", QStringLiteral("Entrées")},
      {"bad \xEF\xBF\xBD char", QStringLiteral("bad \uFFFD char")},  // a replacement character stays one
      {"Entr\xE9" "es", QStringLiteral("Entrées")},                      // 8-bit text
      {"", QString()},
  };
  // Each case checks one rule. Valid UTF-8 passes through unchanged, a replacement character stays
  // one character, and a byte that is not valid UTF-8 is read as Latin-1 and gives the same text
  // as its UTF-8 form. An empty string gives a null QString.
  for (const auto& c : cases) EXPECT_EQ(qt::qtext(c.bytes), c.shown) << c.bytes;
}

TEST_F(Views, LabelsAndButtons) {
  auto* label = form_.add<Label>("Label1", "Tension mesurée");
  label->SetBounds(10, 10, 120, 16);
  auto* button = form_.add<Button>("Button1", "Envoyer");
  button->SetBounds(10, 40, 75, 25);
  int clicks = 0;
  button->OnClick = [&](Control&) { ++clicks; };
  auto* l = widget_of<QLabel>(label);
  auto* b = widget_of<QPushButton>(button);
  // Both views are checked together before either is used, so a missing one stops the test instead
  // of crashing it.
  ASSERT_TRUE(l && b);
  EXPECT_EQ(l->text(), QStringLiteral("Tension mesurée"));
  EXPECT_EQ(l->geometry(), QRect(10, 10, 120, 16));
  label->SetCaption("Autre");
  EXPECT_EQ(l->text(), QStringLiteral("Autre"));
  // A click on the Qt button must reach the model's OnClick exactly once.
  b->click();
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  EXPECT_FALSE(b->isEnabled());
}

// A form's own icon is its window's, pixel for pixel, alpha included.
TEST_F(Views, AFormsIconIsItsWindowsIcon) {
  FormIcon icon;
  icon.width = 3;
  icon.height = 2;
  // Six words for a 3 by 2 icon, listed row by row. They are compared whole below, so each pixel's
  // alpha byte counts as well as its colour.
  icon.argb = {0xFFFF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF, 0x80FFFFFF, 0xFF123456};
  form_.SetIcon(icon);
  host_->show(form_);
  auto* window = static_cast<qt::FormView*>(form_.view_data());
  // The pixmap is converted to ARGB32 so that pixel() returns plain ARGB words that compare
  // directly with the values the model was given.
  const QImage shown = window->windowIcon().pixmap(QSize(3, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    // The index is row-major: for x 1 and y 1 it is 1 * 3 + 1 = 4.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(uint32_t(shown.pixel(x, y)), icon.argb[size_t(y * 3 + x)]) << x << "," << y;
  }
  // An empty FormIcon must clear the window's icon, not leave the old one in place.
  form_.SetIcon({});
  EXPECT_TRUE(window->windowIcon().isNull());
}

TEST_F(Views, CheckBoxesFollowTheModelAndAskIt) {
  auto* check = form_.add<CheckBox>("THCActif", "Utilisation THC");
  check->SetBounds(8, 48, 105, 17);
  auto* w = widget_of<QCheckBox>(check);
  ASSERT_NE(w, nullptr);
  check->SetChecked(true);
  EXPECT_TRUE(w->isChecked());
  // The user's click toggles the box from checked, and the model follows to unchecked.
  w->click();
  EXPECT_FALSE(check->Checked());
  // A handler that puts the box back: the widget shows the model's state.
  check->OnClick = [&](Control&) { check->SetChecked(true); };
  // The click would uncheck the box, but OnClick sets it back. Both model and widget must end up
  // checked, so the widget shows the model's state and not the click's.
  w->click();
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(w->isChecked());
}

TEST_F(Views, EditsTakeTypedKeysThroughTheModel) {
  auto* edit = form_.add<Edit>("Edit1");
  auto* number = form_.add<NumberEdit>("Number1");
  number->SetType(NumberType::Float);
  edit->SetBounds(10, 10, 100, 21);
  number->SetBounds(10, 40, 100, 21);
  auto* e = widget_of<QLineEdit>(edit);
  auto* n = widget_of<QLineEdit>(number);
  ASSERT_TRUE(e && n);
  edit->SetText("abc");
  EXPECT_EQ(e->text(), QStringLiteral("abc"));
  // The caret sits after the three characters with nothing selected; a selection would be replaced
  // by the x instead of growing the text to "abcx".
  edit->SetSel(3, 0);
  key(e, Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(edit->Text(), "abcx");
  EXPECT_EQ(e->text(), QStringLiteral("abcx"));
  // A Float field refuses the letter, so of these four keys only 1, the comma and 5 reach the
  // text.
  key(n, Qt::Key_Q, QStringLiteral("q"));
  key(n, Qt::Key_1, QStringLiteral("1"));
  key(n, Qt::Key_Comma, QStringLiteral(","));
  key(n, Qt::Key_5, QStringLiteral("5"));
  EXPECT_EQ(number->Text(), "1,5");
  EXPECT_EQ(n->text(), QStringLiteral("1,5"));
}

TEST_F(Views, CombosTrackBarsAndBars) {
  auto* combo = form_.add<ComboBox>("Combo");
  combo->SetItems({"Acier", "Inox", "Alu"});
  combo->SetBounds(10, 10, 120, 21);
  int changes = 0;
  combo->OnChange = [&](Control&) { ++changes; };
  auto* track = form_.add<TrackBar>("THCTarget");
  track->SetRange(0, 10000);
  track->SetBounds(10, 40, 200, 30);
  auto* bar = form_.add<ProgressBar>("Bar");
  bar->SetBounds(10, 80, 200, 16);
  auto* levels = form_.add<MultiLevelProgressBar>("Levels");
  levels->SetRange(0, 10000);
  levels->SetBounds(10, 100, 200, 20);
  auto* updown = form_.add<UpDown>("UpDown");
  updown->SetBounds(220, 10, 17, 21);
  updown->SetRange(0, 5);

  auto* c = widget_of<QComboBox>(combo);
  auto* t = widget_of<QSlider>(track);
  auto* p = widget_of<QProgressBar>(bar);
  auto* l = widget_of<QWidget>(levels);
  auto* u = widget_of<QWidget>(updown);
  ASSERT_TRUE(c && t && p && l && u);
  EXPECT_EQ(c->count(), 3);
  combo->SetItemIndex(2);
  EXPECT_EQ(c->currentText(), QStringLiteral("Alu"));
  // This stands in for the user picking item 1. SetItemIndex(2) above did not count as a change,
  // so the single OnChange comes from this pick.
  emit c->activated(1);
  EXPECT_EQ(combo->Text(), "Inox");
  EXPECT_EQ(changes, 1);

  // 4887 lies inside the 0 to 10000 range set above, so it reaches the slider unchanged.
  track->SetPosition(4887);
  EXPECT_EQ(t->value(), 4887);
  t->setValue(9999);  // as a drag does
  EXPECT_EQ(track->Position(), 9999);

  bar->SetPosition(42);
  EXPECT_EQ(p->value(), 42);

  levels->SetPosition(5000);
  levels->SetCaption("118,5 V");
  // grab() paints the widget offscreen. At position 5000 of 0 to 10000, x 5 falls in the filled
  // half of the 200-pixel bar and x 195 in the empty half.
  const QImage shot = l->grab().toImage();
  EXPECT_NE(shot.pixel(5, 10), shot.pixel(195, 10));  // filled half, empty half

  auto buttons = u->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The first tool button found moves the position from 0 up to 1 inside its 0 to 5 range.
  buttons[0]->click();
  EXPECT_EQ(updown->Position(), 1);
}

TEST_F(Views, PagesAndBoxesHoldTheirControls) {
  auto* pages = form_.add<PageControl>("PageControl1");
  pages->SetBounds(8, 8, 380, 280);
  TabSheet* axes = pages->AddPage("TabSheet1", "Axes");
  TabSheet* status = pages->AddPage("TabSheet2", "Status");
  auto* box = status->add<GroupBox>("GroupBox1", "Sorties");
  box->SetBounds(8, 8, 200, 100);
  auto* inside = box->add<CheckBox>("OUT1");
  inside->SetBounds(8, 20, 17, 17);
  (void)axes;
  auto* w = widget_of<QTabWidget>(pages);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->count(), 2);
  EXPECT_EQ(w->tabText(1), QStringLiteral("Status"));
  w->setCurrentIndex(1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  // The handler refuses every page change from here on.
  pages->OnChanging = [](Control&, bool& allow) { allow = false; };
  w->setCurrentIndex(0);
  // The refused switch to tab 0 leaves the model on page 1 and puts the tab widget back on 1 too.
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(w->currentIndex(), 1);
  auto* g = widget_of<QWidget>(box);
  auto* c = widget_of<QCheckBox>(inside);
  ASSERT_TRUE(g && c);
  // The check box's widget is a child of the group box's widget, so its 8, 20 is measured inside
  // the box and not the form.
  EXPECT_EQ(c->parentWidget(), g);
  EXPECT_EQ(c->geometry().topLeft(), QPoint(8, 20));
}

TEST_F(Views, GridsShowCellsColoursAndTakeEdits) {
  // The grid has 3 columns and 4 rows; SetCell and Cell take the column first, while Qt's item()
  // takes the row first.
  auto* grid = form_.add<StringGrid>("Grid", 3, 4);
  grid->SetBounds(8, 8, 300, 120);
  grid->Options().editing = true;
  grid->SetCell(0, 1, "1");
  grid->SetCell(1, 1, "255");
  grid->SetColWidth(2, 90);
  grid->OnGetCellColor = [](Control&, int c, int r, CellStyle& s) {
    if (c == 1 && r == 1) s.brush = kClRed;
  };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rowCount(), 4);
  EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("255"));
  EXPECT_EQ(t->columnWidth(2), 90);
  // The OnGetCellColor handler reddens only column 1, row 1, which is the Qt item at row 1, column
  // 1.
  EXPECT_EQ(t->item(1, 1)->background().color(), QColor(255, 0, 0));
  // cellClicked gives row then column; both are 2, so Col and Row both become 2.
  emit t->cellClicked(2, 2);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  // Qt item row 2, column 1 is the model's Cell(1, 2).
  t->item(2, 1)->setText(QStringLiteral("17"));  // what the cell editor leaves
  EXPECT_EQ(grid->Cell(1, 2), "17");
  grid->OnCellValidate = [](Control&, int, int, std::string&, bool& valid) { valid = false; };
  // The validator now refuses every value, so the model keeps 17 and the item's text goes back to
  // 17.
  t->item(2, 1)->setText(QStringLiteral("18"));
  EXPECT_EQ(grid->Cell(1, 2), "17");
  EXPECT_EQ(t->item(2, 1)->text(), QStringLiteral("17"));
}

TEST_F(Views, AGridKeepsItsTitleRowAndPassesEveryCommittedEdit) {
  auto* grid = form_.add<StringGrid>("Values", 3, 200);
  grid->SetBounds(8, 8, 300, 200);
  grid->Options().editing = true;
  // Row 0 holds the titles and must show as the horizontal header, which the check below reads
  // back.
  grid->SetCell(1, 0, "Decimal");
  for (int r = 1; r < 200; ++r) grid->SetCell(1, r, "0");
  std::vector<std::string> commits;
  // Each commit is recorded as column,row=text, read from the model after the edit, so a commit of
  // 42 in column 1, row 3 reads "1,3=42".
  grid->OnEditCellDone = [&](Control&, int c, int r) { commits.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + grid->Cell(c, r)); };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  t->resize(300, 200);
  QCoreApplication::sendPostedEvents();  // the view tells the model its rows
  EXPECT_TRUE(t->horizontalHeader()->isVisibleTo(t));
  EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Decimal"));

  // Typing the text the cell already shows, then Return: still an entry.
  const QRect cell = t->visualRect(t->model()->index(3, 1));
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  // Qt's row and the grid's row coincide here, so a click on Qt row 3 makes the model's Row 3.
  ASSERT_EQ(grid->Row(), 3);
  // A key typed on the table opens the cell editor with that key as its text. Here it is 0, the
  // same as the cell's value.
  QTest::keyClicks(t, QStringLiteral("0"));
  auto* editor = t->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("0"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::sendPostedEvents();  // the delegate commits from a queued call
  EXPECT_EQ(commits, (std::vector<std::string>{"1,3=0"}));
  // The closed editor is only deleted by this deferred event; without it, findChild could return
  // the old editor instead of the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
  // The 4 opens a fresh editor and the 2 is appended to it, so the committed text is 42.
  QTest::keyClicks(t, QStringLiteral("4"));
  editor = t->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("2"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(commits.back(), "1,3=42");

  // Scrolled: the titles stay, and the model's top row is the first row shown.
  for (int v : {10, t->verticalScrollBar()->maximum()}) {
    t->verticalScrollBar()->setValue(v);
    // Both a small scroll and the largest one are tried; at each, the model's TopRow must equal
    // the first Qt row drawn.
    EXPECT_EQ(grid->TopRow(), t->rowAt(0)) << v;
    EXPECT_TRUE(t->horizontalHeader()->isVisibleTo(t));
  }
  EXPECT_EQ(t->rowAt(t->viewport()->height() - 1), 199) << "the last row can be shown";
}

TEST_F(Views, MemosAndTheCodeMemosColours) {
  auto* memo = form_.add<Memo>("MemoStatus");
  memo->SetBounds(5, 5, 250, 100);
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 110, 300, 150);
  // A line counts as starting with PRINT when rfind from position 0 finds it there; only those
  // first five characters become a keyword token.
  code->SetTokenizer([](const std::string& line, int&) {
    std::vector<Token> out;
    if (line.rfind("PRINT", 0) == 0) out.push_back({0, 5, TokenKind::Keyword});
    return out;
  });
  code->SetFormat(TokenKind::Keyword, TokenFormat{kClBlue, true, false, kClDefault});
  auto* m = widget_of<QPlainTextEdit>(memo);
  auto* c = widget_of<QPlainTextEdit>(code);
  ASSERT_TRUE(m && c);
  const int no_gutter = c->viewport()->geometry().left();
  code->SetGutterDigits(4);
  // A gutter of four digits must push the text area more than 20 pixels right of where it started
  // without one.
  EXPECT_GT(c->viewport()->geometry().left(), no_gutter + 20);  // four digits of line numbers
  memo->AddLine("une");
  memo->AddLine("deux");
  // AddLine joins lines with a newline and adds none after the last line.
  EXPECT_EQ(m->toPlainText(), QStringLiteral("une\ndeux"));
  code->SetText("PRINT \"é\"");
  const QList<QTextLayout::FormatRange> formats = c->document()->firstBlock().layout()->formats();
  ASSERT_FALSE(formats.isEmpty());
  EXPECT_EQ(formats[0].start, 0);
  EXPECT_EQ(formats[0].length, 5);
  EXPECT_EQ(formats[0].format.foreground().color(), QColor(0, 0, 255));
  // The text is nine characters but ten UTF-8 bytes. Since the a lands after the closing quote, 9
  // counts characters; as a byte offset it would fall before that quote.
  code->SetCaret(0, 9);
  key(c, Qt::Key_A, QStringLiteral("a"));
  EXPECT_EQ(code->Text(), "PRINT \"é\"a");
  EXPECT_EQ(c->toPlainText(), QStringLiteral("PRINT \"é\"a"));
}

TEST_F(Views, MemoThatDropsItsOldestLinesShowsExactlyTheKeptOnes) {
  auto* memo = form_.add<Memo>("MemoStatus");
  memo->SetBounds(5, 5, 250, 100);
  memo->SetReadOnly(true);
  auto* m = widget_of<QPlainTextEdit>(memo);
  ASSERT_TRUE(m);
  struct Step {
    std::vector<std::string> append;  // empty: SetLines({"x", "y"}) instead
    const char* shown;
  };
  const Step steps[] = {
      {{"a"}, "a"},                        // into an empty memo
      {{"b", "c"}, "a\nb\nc"},             // up to the limit
      {{"d"}, "b\nc\nd"},                  // one drops out
      {{"e", "f"}, "d\ne\nf"},             // two drop out
      {{"g", "h", "i", "j"}, "h\ni\nj"},   // more than the limit: all old ones and "g"
      {{}, "x\ny"},                        // rewritten by code
      {{"z", "w"}, "y\nz\nw"},             // then appended again
  };
  for (const Step& step : steps) {
    if (step.append.empty()) {
      memo->SetLines({"x", "y"});
    } else {
      // AppendLines keeps only the newest 3 lines. Appending g, h, i and j to d, e and f therefore
      // keeps h, i and j.
      memo->AppendLines(step.append, 3);
    }
    EXPECT_EQ(m->toPlainText(), QString::fromUtf8(step.shown)) << step.shown;
    // The widget and the model must hold the same kept lines after every step.
    EXPECT_EQ(memo->Text(), step.shown);
    // Neither appended nor rewritten text may enter the editor's undo history, so it stays empty
    // after every step.
    EXPECT_FALSE(m->document()->isUndoAvailable());
  }
}

}  // namespace
}  // namespace crvn::forms
