// The Qt views under real input events (QTest's keys, clicks and drags on
// the widgets, offscreen): each user action reaches the model once and in
// order, and the widget then shows what the model kept.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHeaderView>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/memo.h"
#include "forms/controls/ranges.h"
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
// The completion list beside a code memo's caret: Return ends the line
// unless the user moved into the list; Tab takes a template.
TEST_F(Views, TheCompletionListNeverEatsTypedKeys) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> keys;
    const char* expected;
  };
  const auto lines = [](std::vector<const char*> typed) {
    return [typed](QWidget* w) {
      for (const char* t : typed) {
        QTest::keyClicks(w, t);
        QTest::keyClick(w, Qt::Key_Return);
      }
    };
  };
  const Case cases[] = {
      {"a word that begins a template", [](QWidget* w) { QTest::keyClicks(w, "print a"); }, "print a"},
      {"Return after a word that is a template", lines({"x = Timer", "y = 2"}), "x = Timer\ny = 2\n"},
      {"Return after words that are templates", lines({"Probe", "Unlock"}), "Probe\nUnlock\n"},
      {"Return beside the list ends the line", lines({"x = MAX", "y = 2"}), "x = MAX\ny = 2\n"},
      {"Down then Return takes the first", [](QWidget* w) {
         QTest::keyClicks(w, "x = MAX");
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Return);
       }, "x = Max(Value1,Value2)"},
      {"Down twice then Return takes the next", [](QWidget* w) {
         QTest::keyClicks(w, "ain");
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Return);
       }, "AInV(Chanel)"},
      {"Up then Return takes the last", [](QWidget* w) {
         QTest::keyClicks(w, "ain");
         QTest::keyClick(w, Qt::Key_Up);
         QTest::keyClick(w, Qt::Key_Return);
       }, "AInV(Chanel)"},
      {"Tab takes the first", [](QWidget* w) { QTest::keyClicks(w, "ain"); QTest::keyClick(w, Qt::Key_Tab); }, "AIn(Chanel)"},
      {"a template taken is undone in one step", [](QWidget* w) {
         QTest::keyClicks(w, "ain");
         QTest::keyClick(w, Qt::Key_Tab);
         QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
       }, "ain"},
      {"typing after a pick starts afresh", [](QWidget* w) {
         QTest::keyClicks(w, "ai");
         QTest::keyClick(w, Qt::Key_Down);  // no list under two letters: the caret's move
         QTest::keyClicks(w, "nv");
         QTest::keyClick(w, Qt::Key_Return);
       }, "ainv\n"},
      {"Escape closes, Return is a new line", [](QWidget* w) {
         QTest::keyClicks(w, "ain");
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Escape);
         QTest::keyClick(w, Qt::Key_Return);
         QTest::keyClicks(w, "y = 2");
       }, "ain\ny = 2"},
      {"a word no template begins", [](QWidget* w) { QTest::keyClicks(w, "zzz"); QTest::keyClick(w, Qt::Key_Return); },
       "zzz\n"},
  };
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 5, 380, 200);
  code->SetAutoCompletion(true);
  std::vector<CompletionTemplate> templates;
  for (const char* t : {"AIn(Chanel)", "AInV(Chanel)", "Max(Value1,Value2)", "Probe", "Timer", "Unlock"})
    templates.push_back({t, t, {}});
  code->SetTemplates(templates);
  auto* w = widget_of<QPlainTextEdit>(code);
  ASSERT_NE(w, nullptr);
  auto* list = w->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    code->SetText("");
    focus(w);
    c.keys(w);
    EXPECT_EQ(code->Text(), c.expected);
    EXPECT_EQ(w->toPlainText().toStdString(), c.expected);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
  }
  // The list opens from the third letter of a word, and not on a word that
  // is a template already.
  const std::pair<const char*, bool> opens[] = {{"ti", false}, {"tim", true}, {"timer", false}, {"unlo", true}};
  for (const auto& [typed, shown] : opens) {
    SCOPED_TRACE(typed);
    code->SetText("");
    QTest::keyClicks(w, typed);
    EXPECT_EQ(list->isVisible(), shown);
    if (shown) {
      EXPECT_EQ(list->currentRow(), -1);  // nothing picked yet
    }
    QTest::keyClick(w, Qt::Key_Escape);
  }
}

// A memo's selection under the keys and the mouse, as in any text editor:
// what is typed, deleted or pasted replaces it, cut takes it, undo brings
// it back.
TEST_F(Views, TypingDeletingAndPastingReplaceAMemosSelection) {
  using MemoKeys = std::function<void(QPlainTextEdit*)>;
  const auto ctrl_key = [](QPlainTextEdit* w, Qt::Key k) { QTest::keyClick(w, k, Qt::ControlModifier); };
  struct Case {
    const char* what;
    MemoKeys keys;
    const char* clipboard;
    const char* expected;
    const char* clipboard_after;
  };
  const Case cases[] = {
      {"typing over everything", [&](QPlainTextEdit* w) { ctrl_key(w, Qt::Key_A); QTest::keyClicks(w, "print 7"); }, "",
       "print 7", ""},
      {"backspace over everything", [&](QPlainTextEdit* w) {
         ctrl_key(w, Qt::Key_A);
         QTest::keyClick(w, Qt::Key_Backspace);
       }, "", "", ""},
      {"delete over everything", [&](QPlainTextEdit* w) {
         ctrl_key(w, Qt::Key_A);
         QTest::keyClick(w, Qt::Key_Delete);
       }, "", "", ""},
      {"Return over everything", [&](QPlainTextEdit* w) {
         ctrl_key(w, Qt::Key_A);
         QTest::keyClick(w, Qt::Key_Return);
       }, "", "\n", ""},
      {"Shift+Left then a digit", [](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
         QTest::keyClicks(w, "9");
       }, "", "print 1\npause 9", ""},
      {"Shift+Home then a word", [](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
         QTest::keyClicks(w, "end");
       }, "", "print 1\nend", ""},
      {"Shift+Up across the line break, then delete", [](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
         QTest::keyClick(w, Qt::Key_Delete);
       }, "", "print 1", ""},
      {"Shift+End from the start then backspace", [](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
         QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
         QTest::keyClick(w, Qt::Key_Backspace);
       }, "", "\npause 5", ""},
      {"delete and backspace without a selection", [](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
         QTest::keyClick(w, Qt::Key_End);
         QTest::keyClick(w, Qt::Key_Delete);  // the line break
         QTest::keyClick(w, Qt::Key_Backspace);
       }, "", "print pause 5", ""},
      {"paste over everything", [&](QPlainTextEdit* w) { ctrl_key(w, Qt::Key_A); ctrl_key(w, Qt::Key_V); },
       "a = 1\nb = 2", "a = 1\nb = 2", "a = 1\nb = 2"},
      {"cut takes the selection", [&](QPlainTextEdit* w) {
         QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
         ctrl_key(w, Qt::Key_X);
       }, "", "print 1\n", "pause 5"},
      {"copy leaves the text", [&](QPlainTextEdit* w) { ctrl_key(w, Qt::Key_A); ctrl_key(w, Qt::Key_C); }, "",
       "print 1\npause 5", "print 1\npause 5"},
      {"undo brings the selection back", [&](QPlainTextEdit* w) {
         ctrl_key(w, Qt::Key_A);
         QTest::keyClicks(w, "x");
         ctrl_key(w, Qt::Key_Z);
         QTest::keyClicks(w, "y");  // typed over the selection undo brought back
       }, "", "y", ""},
      {"undo of a cut", [&](QPlainTextEdit* w) {
         ctrl_key(w, Qt::Key_A);
         ctrl_key(w, Qt::Key_X);
         ctrl_key(w, Qt::Key_Z);
       }, "", "print 1\npause 5", "print 1\npause 5"},
      {"a mouse drag selects", [](QPlainTextEdit* w) {
         QWidget* v = w->viewport();
         const QRect first = w->cursorRect(QTextCursor(w->document()->findBlockByNumber(0)));
         QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, first.center());
         QMouseEvent move(QEvent::MouseMove, QPointF(v->width() - 4, first.center().y() + first.height()),
                          v->mapToGlobal(QPointF(v->width() - 4, first.center().y() + first.height())), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(v, &move);
         QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(v->width() - 4, first.center().y() + first.height()));
         QTest::keyClicks(w, "x");
       }, "", "x", ""},
  };
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 5, 380, 200);
  code->SetGutterDigits(4);
  auto* w = widget_of<QPlainTextEdit>(code);
  ASSERT_NE(w, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    code->SetText("print 1\npause 5");
    code->SetCaret(1, 7);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    focus(w);
    c.keys(w);
    EXPECT_EQ(code->Text(), c.expected);
    EXPECT_EQ(w->toPlainText().toStdString(), c.expected);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboard_after);
  }
}

// A track bar moves by the model's steps: a line per arrow key, a page per
// page key; a disabled one not at all.
TEST_F(Views, ATrackBarStepsAsItsModelSays) {
  auto* bar = form_.add<TrackBar>("THCTarget");
  bar->SetBounds(4, 18, 206, 36);
  bar->SetRange(0, 10000);
  bar->SetPageSize(2);
  std::vector<int> changes;
  bar->OnChange = [&](Control&) { changes.push_back(bar->Position()); };
  auto* w = widget_of<QSlider>(bar);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* what;
    bool enabled;
    std::function<void()> user;
    int expected;
  };
  const Case cases[] = {
      {"PageUp", true, [&] { QTest::keyClick(w, Qt::Key_PageUp); }, 5002},
      {"PageDown twice", true, [&] { QTest::keyClick(w, Qt::Key_PageDown); QTest::keyClick(w, Qt::Key_PageDown); }, 4996},
      {"Right", true, [&] { QTest::keyClick(w, Qt::Key_Right); }, 5001},
      {"Left", true, [&] { QTest::keyClick(w, Qt::Key_Left); }, 4999},
      {"PageUp, disabled", false, [&] { QTest::keyClick(w, Qt::Key_PageUp); }, 5000},
      {"a drag, disabled", false, [&] {
         QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
         QTest::mouseMove(w, QPoint(w->width() - 3, w->height() / 2));
         QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 3, w->height() / 2));
       }, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar->SetEnabled(true);
    bar->SetPosition(5000);
    bar->SetEnabled(c.enabled);
    focus(w);
    changes.clear();
    c.user();
    EXPECT_EQ(bar->Position(), c.expected);
    EXPECT_EQ(w->value(), c.expected);
    if (!c.enabled) {
      EXPECT_TRUE(changes.empty());
    }
  }
}

// The line-number gutter is painted again as soon as the text changes, not
// at the next key: lines that went take their numbers with them.
TEST_F(Views, TheGutterFollowsTheTextAtOnce) {
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 5, 380, 280);
  code->SetGutterDigits(4);
  std::vector<std::string> eleven(11, "print 1");
  code->SetLines(eleven);
  auto* w = widget_of<QPlainTextEdit>(code);
  ASSERT_NE(w, nullptr);
  auto* gutter = w->findChild<QWidget*>(QStringLiteral("gutter"));
  ASSERT_NE(gutter, nullptr);
  QCoreApplication::processEvents();
  struct Paints : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } paints;
  gutter->installEventFilter(&paints);
  code->SetLines({"a", "b", "c"});  // as Load RAM does
  QCoreApplication::processEvents();
  gutter->removeEventFilter(&paints);
  // Where lines 4 to 11 stood is painted again.
  const QRect line3 = w->cursorRect(QTextCursor(w->document()->findBlockByNumber(2)));
  EXPECT_TRUE(paints.painted.contains(QRect(0, line3.bottom() + 1, gutter->width(), 10 * line3.height())))
      << paints.painted.boundingRect().height();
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

  struct Case {
    char sep;
    int col;
    std::function<void(QWidget*)> keys;
    QString kept;
  };
  const auto typed = [](const char* text) { return [text](QWidget* w) { QTest::keyClicks(w, text); }; };
  // A float cell takes digits, a leading '-' and one decimal separator, the
  // locale's, whether '.' or ',' is typed (the keypad's too); a number cell
  // digits and '-' alone.
  const Case cases[] = {
      {',', 2, typed("abc"), QString()},
      {',', 2, typed("-3,1,x5"), QStringLiteral("-3,15")},
      {',', 2, typed("3.5"), QStringLiteral("3,5")},
      {',', 2, typed("3.5.1"), QStringLiteral("3,51")},
      {',', 2, [](QWidget* w) {
         QTest::keyClick(w, Qt::Key_3);
         QTest::keyClick(w, Qt::Key_Period, Qt::KeypadModifier);
         QTest::keyClick(w, Qt::Key_5);
       }, QStringLiteral("3,5")},
      {'.', 2, typed("3,5"), QStringLiteral("3.5")},
      {'.', 2, typed("-0.25"), QStringLiteral("-0.25")},
      {',', 3, typed("12,5"), QStringLiteral("125")},
      {',', 3, typed("1.5"), QStringLiteral("15")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept.toStdString());
    SetDecimalSeparatorForTesting(c.sep);
    grid->SetCell(c.col, 2, "");
    grid->SetCurrent(c.col, 2);
    t->editItem(t->item(2, c.col));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    c.keys(editor);
    SetDecimalSeparatorForTesting(0);
    EXPECT_EQ(editor->text(), c.kept);  // what the editor let in
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
  }
}

// A grid with a horizontal scroll bar scrolls by whole columns and keeps
// its fixed column: moved right by Tab or the scroll bar, its row numbers
// stay; Home brings the first columns back.
TEST_F(Views, AFixedColumnStaysWhenTheGridScrollsSideways) {
  auto* grid = form_.add<StringGrid>("Materials", 10, 4);
  grid->SetBounds(8, 8, 300, 100);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  GridOptions o = grid->Options();
  o.tabs = true;
  grid->SetOptions(o);
  for (int r = 1; r < 4; ++r) grid->SetCell(0, r, std::to_string(r));
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  focus(t);
  grid->SetCurrent(1, 1);
  const auto fixed_column_shown = [&] {
    EXPECT_FALSE(t->isColumnHidden(0));
    EXPECT_EQ(t->columnViewportPosition(0), 0);
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("1"));
  };
  for (int i = 0; i < 8; ++i) QTest::keyClick(t, Qt::Key_Tab);
  ASSERT_EQ(grid->Col(), 9);
  EXPECT_GT(grid->LeftCol(), 1);
  fixed_column_shown();
  const QRect current = t->visualRect(t->model()->index(1, 9));
  EXPECT_TRUE(t->viewport()->rect().contains(current)) << current.x() << "," << current.width();
  EXPECT_TRUE(t->isColumnHidden(1));
  EXPECT_EQ(t->horizontalScrollBar()->value(), grid->LeftCol() - 1);

  QTest::keyClick(t, Qt::Key_Home);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->LeftCol(), 1);
  EXPECT_FALSE(t->isColumnHidden(1));
  fixed_column_shown();

  t->horizontalScrollBar()->setValue(2);  // the bar dragged two columns on
  EXPECT_EQ(grid->LeftCol(), 3);
  EXPECT_TRUE(t->isColumnHidden(2));
  EXPECT_FALSE(t->isColumnHidden(3));
  fixed_column_shown();
  EXPECT_EQ(grid->ColWidth(1), grid->DefaultColWidth());  // hiding a column is no resize
}

// A double click as the platform delivers it: press, release, the second
// press followed by its double-click event, release.
void double_click(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dbl);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

// A double click on a cell is its click, then its double click: a window
// that binds one handler to both (the I/O frame's output toggle) runs it
// twice, a row dragged by its fixed cell too.
TEST_F(Views, ADoubleClickOnACellIsOneClickAndOneDoubleClick) {
  auto* grid = form_.add<StringGrid>("IODisplay", 4, 3);
  grid->SetBounds(8, 8, 300, 80);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  std::vector<std::string> heard;
  grid->OnClickCell = [&](Control&, int c, int r) { heard.push_back("click " + std::to_string(c) + "," + std::to_string(r)); };
  grid->OnDblClickCell = [&](Control&, int c, int r) { heard.push_back("dbl " + std::to_string(c) + "," + std::to_string(r)); };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  focus(t);
  for (bool row_moving : {false, true}) {
    SCOPED_TRACE(row_moving);
    GridOptions o = grid->Options();
    o.row_moving = row_moving;
    grid->SetOptions(o);
    const int col = row_moving ? 0 : 3;
    heard.clear();
    double_click(t->viewport(), cell_centre(t, col, 2));
    const std::string cell = std::to_string(col) + ",2";
    EXPECT_EQ(heard, (std::vector<std::string>{"click " + cell, "dbl " + cell}));
  }
}

// The view tells the grid which cell a press landed on, so a handler can
// tell a click from a drag that ended on its cell (the I/O frame switches
// an output only for a press and release on it).
TEST_F(Views, AGridHearsWhichCellAPressLandedOn) {
  auto* grid = form_.add<StringGrid>("IODisplay", 9, 3);
  grid->SetBounds(8, 8, 300, 80);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  GridOptions o = grid->Options();
  o.editing = false;
  grid->SetOptions(o);
  std::vector<std::string> heard;
  grid->OnClickCell = [&](Control&, int c, int r) {
    heard.push_back(std::to_string(c) + "," + std::to_string(r) + (grid->ClickStartedElsewhere(c, r) ? " dragged" : ""));
  };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  focus(t);
  struct Case {
    const char* what;
    int from_col, from_row, to_col;  // on row 2
    const char* heard;
  };
  const Case cases[] = {
      {"a click", 8, 2, 8, "8,2"},
      {"from the row header", 0, 2, 8, "8,2 dragged"},
      {"from another cell", 5, 2, 8, "8,2 dragged"},
      {"from the row above", 8, 1, 8, "8,2 dragged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    const QPoint from = cell_centre(t, c.from_col, c.from_row), to = cell_centre(t, c.to_col, 2);
    QTest::mousePress(t->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(t->viewport(), (from + to) / 2);
    QTest::mouseMove(t->viewport(), to);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(heard, std::vector<std::string>{c.heard});
  }
}

// The hint over a fixed title row (the table's header) is the one the
// pointer's move over that cell set, as over any other cell.
TEST_F(Views, AGridHintsOverItsTitleRowToo) {
  auto* grid = form_.add<StringGrid>("TabUserBits", 4, 3);
  grid->SetBounds(8, 8, 200, 80);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->SetShowHint(true);
  grid->OnMouseMove = [&](Control&, uint32_t, int x, int y) {
    int c = -1, r = -1;
    if (grid->MouseToCell(x, y, &c, &r)) grid->SetHint("Adresse = " + std::to_string(311 + 8 * c + r));
  };
  auto* t = widget_of<QTableWidget>(grid);
  ASSERT_NE(t, nullptr);
  QWidget* header = t->horizontalHeader()->viewport();
  ASSERT_TRUE(t->horizontalHeader()->isVisible());
  for (int c : {0, 2}) {
    SCOPED_TRACE(c);
    const QPoint at(t->horizontalHeader()->sectionViewportPosition(c) + 3, header->height() / 2);
    QTest::mouseMove(header, at);
    const std::string expected = "Adresse = " + std::to_string(311 + 8 * c);
    EXPECT_EQ(grid->Hint(), expected);
    QHelpEvent help(QEvent::ToolTip, at, header->mapToGlobal(at));
    QApplication::sendEvent(header, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), expected);
  }
  QToolTip::hideText();
}

}  // namespace
}  // namespace crvn::forms
