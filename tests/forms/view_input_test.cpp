// The Qt views under real input events (QTest's keys, clicks and drags on
// the widgets, offscreen): each user action reaches the model once and in
// order, and the widget then shows what the model kept.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/memo.h"
#include "forms/controls/string_grid.h"
#include "forms/support/lenient_number.h"
#include "view_fixture.h"

namespace crvn::forms {
namespace {

using Keys = std::function<void(QLineEdit*)>;

void ctrl(QLineEdit* w, Qt::Key k) { QTest::keyClick(w, k, Qt::ControlModifier); }

TEST_F(Views, EditsTypeSelectPasteAndUndoAsThePlatformsEdit) {
  struct Case {
    const char* what;
    bool number;
    const char* start;
    Keys keys;
    const char* clipboard;
    const char* expected;
  };
  const Case cases[] = {
      {"typing over everything", true, "20,5", [](QLineEdit* w) { ctrl(w, Qt::Key_A); QTest::keyClicks(w, "7"); }, "",
       "7"},
      {"backspace over everything", true, "20,5",
       [](QLineEdit* w) { ctrl(w, Qt::Key_A); QTest::keyClick(w, Qt::Key_Backspace); }, "", ""},
      {"delete over a part", true, "20,5",
       [](QLineEdit* w) {
         QTest::keyClick(w, Qt::Key_Home);
         QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClick(w, Qt::Key_Delete);
       },
       "", "0,5"},
      {"digits over a part", true, "20,5",
       [](QLineEdit* w) {
         QTest::keyClick(w, Qt::Key_End);
         QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
         QTest::keyClicks(w, "15");
       },
       "", "20,15"},
      {"a second separator refused", true, "20,5", [](QLineEdit* w) { QTest::keyClicks(w, ".,"); }, "", "20,5"},
      {"a separator over the only one", true, "20,5",
       [](QLineEdit* w) {
         QTest::keyClick(w, Qt::Key_Home);
         QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
         QTest::keyClicks(w, "3.5");
       },
       "", "3.5"},
      {"letters refused", true, "20,5", [](QLineEdit* w) { QTest::keyClicks(w, "a b"); }, "", "20,5"},
      {"a number pasted over everything", true, "20,5", [](QLineEdit* w) { ctrl(w, Qt::Key_A); ctrl(w, Qt::Key_V); },
       "1,25", "1,25"},
      {"text pasted refused", true, "20,5", [](QLineEdit* w) { ctrl(w, Qt::Key_A); ctrl(w, Qt::Key_V); }, "abc",
       "20,5"},
      {"undo of a key typed over everything", true, "20,5",
       [](QLineEdit* w) { ctrl(w, Qt::Key_A); QTest::keyClicks(w, "7"); ctrl(w, Qt::Key_Z); }, "", "20,5"},
      {"undo of a word typed", false, "Acier",
       [](QLineEdit* w) { ctrl(w, Qt::Key_A); QTest::keyClicks(w, "Inox"); ctrl(w, Qt::Key_Z); }, "", "Acier"},
      {"undo then redo", false, "Acier",
       [](QLineEdit* w) {
         ctrl(w, Qt::Key_A);
         QTest::keyClicks(w, "x");
         ctrl(w, Qt::Key_Z);
         QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
       },
       "", "x"},
      {"a double click then digits", true, "20,5",
       [](QLineEdit* w) {
         QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 8, w->height() / 2));
         QTest::keyClicks(w, "15");
       },
       "", "15"},
      {"plain text over a selection", false, "Acier", [](QLineEdit* w) { ctrl(w, Qt::Key_A); QTest::keyClicks(w, "Inox"); },
       "", "Inox"},
      {"text pasted in the middle", false, "Acier",
       [](QLineEdit* w) { QTest::keyClick(w, Qt::Key_Home); QTest::keyClick(w, Qt::Key_Right); ctrl(w, Qt::Key_V); },
       "-", "A-cier"},
  };
  auto* edit = form_.add<Edit>("Edit1");
  auto* number = form_.add<NumberEdit>("Number1");
  number->SetType(NumberType::Float);
  edit->SetBounds(10, 10, 100, 21);
  number->SetBounds(10, 40, 100, 21);
  std::vector<std::string> changes;
  edit->OnChange = number->OnChange = [&](Control& c) { changes.push_back(static_cast<Edit&>(c).Text()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit* model = c.number ? static_cast<Edit*>(number) : edit;
    auto* w = widget_of<QLineEdit>(model);
    ASSERT_NE(w, nullptr);
    model->SetText(c.start);
    model->SetSel(int(Utf8Length(c.start)), 0);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    focus(w);
    ASSERT_TRUE(w->hasFocus());
    changes.clear();
    c.keys(w);
    EXPECT_EQ(model->Text(), c.expected);
    EXPECT_EQ(w->text().toStdString(), c.expected);
    // Every change the model took was one the user made, none twice.
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_NE(changes[i], changes[i - 1]);
  }
}

// A jog button held down: the release, or whatever takes the release away,
// reaches the model once.
TEST_F(Views, AHeldButtonHearsItsReleaseOrItsLossOnce) {
  struct Case {
    const char* what;
    std::function<void(QWidget* button, QWidget* other, QWidget* window)> after_press;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"released", [](QWidget* b, QWidget*, QWidget*) { QTest::mouseRelease(b, Qt::LeftButton); }, {"down", "up"}},
      {"window hidden", [](QWidget*, QWidget*, QWidget* w) { w->hide(); }, {"down", "lost", "deactivate"}},
      {"focus taken", [](QWidget*, QWidget* o, QWidget*) { o->setFocus(Qt::PopupFocusReason); }, {"down", "lost"}},
      {"another window active",
       [](QWidget*, QWidget* o, QWidget*) {
         auto* elsewhere = new QWidget(o);  // goes with the form's window
         elsewhere->setWindowFlags(Qt::Window);
         elsewhere->show();
         QApplication::setActiveWindow(elsewhere);
       },
       {"down", "lost", "deactivate"}},
      {"window minimised", [](QWidget*, QWidget*, QWidget* w) { w->showMinimized(); }, {"down", "lost", "deactivate"}},
      {"lost, then released late",
       [](QWidget* b, QWidget* o, QWidget*) {
         o->setFocus(Qt::PopupFocusReason);
         QTest::mouseRelease(b, Qt::LeftButton);
       },
       {"down", "lost"}},
  };
  auto* jog = form_.add<Button>("BtnXP", "X+");
  jog->SetBounds(10, 10, 75, 41);
  auto* other = form_.add<Edit>("Edit1");
  other->SetBounds(10, 60, 75, 21);
  std::vector<std::string> heard;
  jog->OnMouseDown = [&](Control&, MouseButton, uint32_t, int, int) { heard.push_back("down"); };
  jog->OnMouseUp = [&](Control&, MouseButton, uint32_t, int, int) { heard.push_back("up"); };
  jog->OnMouseCaptureLost = [&](Control&) { heard.push_back("lost"); };
  form_.OnDeactivate = [&](Control&) { heard.push_back("deactivate"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* b = widget_of<QPushButton>(jog);
    auto* o = widget_of<QLineEdit>(other);
    ASSERT_TRUE(b && o);
    b->window()->showNormal();
    focus(b);
    heard.clear();
    QTest::mousePress(b, Qt::LeftButton);
    c.after_press(b, o, b->window());
    EXPECT_EQ(heard, c.expected);
  }
}

// The code memo's completion list: typing goes on into the editor while the
// list is up; the arrows choose, Return and Tab take, Escape closes.
TEST_F(Views, TheCompletionListNeverEatsTypedKeys) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"a word that begins a template", [](QWidget* w) { QTest::keyClicks(w, "print a"); }, "print a"},
      {"Return takes the template", [](QWidget* w) { QTest::keyClicks(w, "x = MAX"); QTest::keyClick(w, Qt::Key_Return); },
       "x = Max(Value1,Value2)"},
      {"Down then Return takes the next", [](QWidget* w) {
         QTest::keyClicks(w, "ai");
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Return);
       }, "AInV(Chanel)"},
      {"Tab takes it too", [](QWidget* w) { QTest::keyClicks(w, "ai"); QTest::keyClick(w, Qt::Key_Tab); }, "AIn(Chanel)"},
      {"Escape closes, Return is a new line", [](QWidget* w) {
         QTest::keyClicks(w, "ai");
         QTest::keyClick(w, Qt::Key_Escape);
         QTest::keyClick(w, Qt::Key_Return);
         QTest::keyClicks(w, "y = 2");
       }, "ai\ny = 2"},
      {"a word no template begins", [](QWidget* w) { QTest::keyClicks(w, "zz"); QTest::keyClick(w, Qt::Key_Return); },
       "zz\n"},
  };
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 5, 380, 200);
  code->SetAutoCompletion(true);
  std::vector<CompletionTemplate> templates;
  for (const char* t : {"AIn(Chanel)", "AInV(Chanel)", "Max(Value1,Value2)", "Print"}) templates.push_back({t, t, {}});
  code->SetTemplates(templates);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* w = widget_of<QPlainTextEdit>(code);
    ASSERT_NE(w, nullptr);
    code->SetText("");
    focus(w);
    c.keys(w);
    EXPECT_EQ(code->Text(), c.expected);
    EXPECT_EQ(w->toPlainText().toStdString(), c.expected);
    auto* list = w->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
  }
}

// Escape presses the cancel button, Return the default one, from an edit as
// from anywhere; a focused button takes Return itself; an edit that passes
// Return on moves the focus to the next control and presses nothing.
TEST_F(Views, ReturnAndEscapePressTheDefaultAndCancelButtons) {
  auto* passing = form_.add<NumberEdit>("Intensite");
  passing->SetBounds(10, 250, 60, 21);
  passing->SetReturnIsTab(true);
  auto* edit = form_.add<NumberEdit>("TPercage");
  edit->SetBounds(10, 10, 60, 21);
  auto* ok = form_.add<Button>("m_OkButton", "OK");
  ok->SetBounds(10, 40, 75, 25);
  ok->SetDefault(true);
  ok->SetModalResult(kMrOk);
  auto* cancel = form_.add<Button>("m_CancelButton", "Annuler");
  cancel->SetBounds(90, 40, 75, 25);
  cancel->SetCancel(true);
  cancel->SetModalResult(kMrCancel);
  auto* other = form_.add<Button>("ButtonEditMatiere", "Edition");
  other->SetBounds(170, 40, 75, 25);
  std::vector<std::string> heard;
  for (Button* b : {ok, cancel, other}) b->OnClick = [&heard](Control& c) { heard.push_back(c.name()); };
  int commits = 0;
  for (NumberEdit* e : {edit, passing}) e->OnValueValidate = [&](Control&, std::string&, bool&) { ++commits; };
  struct Case {
    Control* focus;
    Qt::Key key;
    std::vector<std::string> expected;
    int commits;
    Control* focus_after;
  };
  const Case cases[] = {
      {edit, Qt::Key_Return, {"m_OkButton"}, 1, edit},
      {edit, Qt::Key_Escape, {"m_CancelButton"}, 0, edit},
      {other, Qt::Key_Return, {"ButtonEditMatiere"}, 0, other},
      {other, Qt::Key_Escape, {"m_CancelButton"}, 0, other},
      {passing, Qt::Key_Return, {}, 1, edit},
      {passing, Qt::Key_Enter, {}, 1, edit},
      {passing, Qt::Key_Escape, {"m_CancelButton"}, 0, passing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus->name() + (c.key == Qt::Key_Return ? " Return" : " Escape"));
    QWidget* w = widget_of<QWidget>(c.focus);
    ASSERT_NE(w, nullptr);
    focus(w);
    heard.clear();
    commits = 0;
    QTest::keyClick(w, c.key);
    EXPECT_EQ(heard, c.expected);
    EXPECT_EQ(commits, c.commits);  // Return validates the edit once
    EXPECT_EQ(QApplication::focusWidget(), widget_of<QWidget>(c.focus_after));
  }
  EXPECT_EQ(form_.ModalResult(), kMrCancel);
}

// While a modal window is up the library's other windows take no click and
// no key (a jog button of a dialog beneath it stays still); they do again
// once it has closed.
TEST_F(Views, AModalWindowBlocksTheOtherWindowsUntilItCloses) {
  auto* jog = form_.add<Button>("BtnXP", "X+");
  jog->SetBounds(10, 10, 75, 41);
  std::vector<std::string> heard;
  jog->OnMouseDown = [&](Control&, MouseButton, uint32_t, int, int) { heard.push_back("down"); };
  jog->OnClick = [&](Control&) { heard.push_back("click"); };
  Form modal("TPlasmaSettingForm", "PlasmaSettingForm");
  modal.SetClientSize(200, 100);
  auto* ok = modal.add<Button>("m_OkButton", "OK");
  ok->SetBounds(10, 10, 75, 25);
  ok->SetModalResult(kMrOk);
  auto* beneath = widget_of<QPushButton>(jog);
  ASSERT_NE(beneath, nullptr);
  focus(beneath);
  // Through the window, as the display's input comes (the platform's
  // modal rule applies there, not to events sent to a widget).
  QWindow* window = beneath->window()->windowHandle();
  const QPoint at = beneath->mapTo(beneath->window(), beneath->rect().center());
  std::vector<std::string> heard_while_modal;
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::keyClick(window, Qt::Key_Space);
    heard_while_modal = heard;
    auto* view = static_cast<qt::FormView*>(modal.view_data());
    QTest::mouseClick(qobject_cast<QPushButton*>(view->view_of(ok)->widget()), Qt::LeftButton);
  });
  EXPECT_EQ(modal.ShowModal(), kMrOk);
  EXPECT_EQ(heard_while_modal, std::vector<std::string>{});
  focus(beneath);
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(heard, (std::vector<std::string>{"down", "click"}));
  host_->destroy(modal);
}

QPoint cell_centre(QTableWidget* t, int col, int row) { return t->visualRect(t->model()->index(row, col)).center(); }

// A frame of live bits colours a cell first and updates the word its colour
// query reads afterwards: what the grid shows is the word as it ends up,
// with no selection colour over it.
TEST_F(Views, AGridShowsTheStateItsWindowEndsUpWithAndNoSelectionWhereNoneIsDrawn) {
  auto* grid = form_.add<StringGrid>("IODisplay", 4, 2);
  grid->SetBounds(8, 8, 200, 60);
  grid->SetFixedCols(1);
  GridOptions o = grid->Options();
  o.draw_focus = false;
  grid->SetOptions(o);
  grid->SetCell(0, 1, "Entrées");
  uint32_t shown = 0;
  grid->OnGetCellColor = [&](Control&, int c, int r, CellStyle& s) {
    if (r == 1 && c > 0) s.brush = (shown >> (c - 1) & 1) ? kClRed : kClWhite;
  };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  for (uint32_t word : {0b101u, 0b010u, 0b000u}) {
    SCOPED_TRACE(word);
    for (int c = 1; c < 4; ++c) grid->SetCellColor(c, 1, (word >> (c - 1) & 1) ? kClRed : kClWhite);
    shown = word;  // after the colours, as the frame does
    QCoreApplication::processEvents();
    for (int c = 1; c < 4; ++c) {
      EXPECT_EQ(t->item(1, c)->background().color(), (word >> (c - 1) & 1) ? QColor(255, 0, 0) : QColor(255, 255, 255));
    }
  }
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(t, 2, 1));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_TRUE(t->selectedItems().isEmpty());
  EXPECT_EQ(t->textElideMode(), Qt::ElideNone);  // "Entrées" cut at the edge, not "Entr…"
}

TEST_F(Views, CheckCellsToggleOncePerClickOrSpaceAndNumberCellsTakeOnlyNumbers) {
  auto* grid = form_.add<StringGrid>("Materials", 4, 3);
  grid->SetBounds(8, 8, 300, 80);
  GridOptions o = grid->Options();
  o.editing = true;
  grid->SetOptions(o);
  grid->SetColumnEditor(1, CellEditor::Check);
  grid->SetColumnEditor(2, CellEditor::Float);
  grid->SetColumnEditor(3, CellEditor::Number);
  for (int r = 1; r < 3; ++r) grid->AddCheckBox(1, r, false);
  int toggles = 0;
  grid->OnCheckBoxClick = [&](Control&, int, int, bool) { ++toggles; };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  focus(t);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(t, 1, 1));
  EXPECT_EQ(toggles, 1);
  EXPECT_TRUE(grid->CellChecked(1, 1));
  EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Checked);
  QTest::keyClick(t, Qt::Key_Space);
  EXPECT_EQ(toggles, 2);
  EXPECT_FALSE(grid->CellChecked(1, 1));
  EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Unchecked);

  const QString sep = QString(QChar::fromLatin1(DecimalSeparator()));
  struct Case {
    int col;
    QString typed, kept;
  };
  // A float cell takes digits, a leading '-' and the locale's separator once;
  // a number cell digits and '-' alone.
  const Case cases[] = {
      {2, QStringLiteral("abc"), QString()},
      {2, QStringLiteral("-3") + sep + QStringLiteral("1") + sep + QStringLiteral("x5"), QStringLiteral("-3") + sep + QStringLiteral("15")},
      {3, QStringLiteral("12") + sep + QStringLiteral("5"), QStringLiteral("125")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    grid->SetCell(c.col, 2, "");
    grid->SetCurrent(c.col, 2);
    t->editItem(t->item(2, c.col));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, c.typed);
    EXPECT_EQ(editor->text(), c.kept);  // what the editor let in
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
  }
}

}  // namespace
}  // namespace crvn::forms
