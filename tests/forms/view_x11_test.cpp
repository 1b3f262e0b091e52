// The Qt views on a real X server with a window manager (run_on_x.sh), fed
// by xdotool's real pointer and keyboard: a held button hears the loss of
// its release whichever way the window goes, and typed keys reach the
// edits and the code memo once and in order.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/memo.h"
#include "forms/controls/string_grid.h"
#include "platform/ui_port.h"
#include "view_fixture.h"

namespace crvn::forms {
namespace {

// Runs xdotool to its end, the application answering the window manager
// meanwhile (an activation waits for the window to take the focus).
void xdo(const QStringList& args) {
  // QTest::qWaitFor processes events between its polls for up to 10 s. A timeout or a nonzero exit
  // fails with the command line joined by spaces, e.g. "mousemove --window 123 40 30".
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) << args.join(' ').toStdString();
  ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
}

// xdotool takes a window id in decimal. The top-level window's id is used because point_at maps
// its coordinates into that window.
QString wid(QWidget* w) { return QString::number(w->window()->winId()); }

// Moves the pointer over the middle of w (or over at, in w).
void point_at(QWidget* w, QPoint at = QPoint(-1, -1)) {
  // A negative x marks the default argument and picks the middle of w's own rect, e.g. (59, 11)
  // for a 120x23 edit.
  if (at.x() < 0) at = w->rect().center();
  // mousemove with --window counts from the top-level window's origin, so the point is mapped from
  // w into its window.
  const QPoint p = w->mapTo(w->window(), at);
  xdo({"mousemove", "--window", wid(w), QString::number(p.x()), QString::number(p.y())});
}

class XViews : public Views {
 protected:
  // Shows form as the active window of the desktop.
  static void show_active(ViewHost* host, Form& form) {
    // Waiting for the exposure means the window is mapped before the window manager is asked to
    // activate it. qWaitForWindowActive then waits until Qt has seen the activation too.
    host->show(form);
    auto* view = static_cast<qt::FormView*>(form.view_data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    xdo({"windowactivate", "--sync", QString::number(view->winId())});
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  }
};

// Polls done while processing events, for at most 5 s, and is true once done holds.
bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

TEST_F(XViews, AHeldButtonHearsTheLossOfItsReleaseWhicheverWayTheWindowGoes) {
  struct Case {
    const char* what;
    std::function<void(QWidget* window, QWidget* elsewhere)> take_away;
    bool lost;
  };
  // Each case either takes the window away or does nothing between a real press and the release;
  // lost says whether a loss replaces the up.
  const Case cases[] = {
      {"released", [](QWidget*, QWidget*) {}, false},
      {"minimised", [](QWidget* w, QWidget*) { xdo({"windowminimize", "--sync", wid(w)}); }, true},
      {"unmapped", [](QWidget* w, QWidget*) { xdo({"windowunmap", "--sync", wid(w)}); }, true},
      {"another window activated",
       [](QWidget*, QWidget* e) { xdo({"windowactivate", "--sync", QString::number(e->winId())}); }, true},
  };
  // A second top-level window, placed away from the form, that the activation case moves the focus
  // to; it lives across all cases.
  QWidget elsewhere;
  elsewhere.setGeometry(700, 500, 200, 100);
  elsewhere.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form form("TOxySettingForm", "OxySettingForm");
    form.SetClientSize(300, 200);
    auto* jog = form.add<Button>("BtnXP", "X+");
    jog->SetBounds(10, 10, 75, 41);
    std::vector<std::string> heard;
    jog->OnMouseDown = [&](Control&, MouseButton, uint32_t, int, int) { heard.push_back("down"); };
    jog->OnMouseUp = [&](Control&, MouseButton, uint32_t, int, int) { heard.push_back("up"); };
    jog->OnMouseCaptureLost = [&](Control&) { heard.push_back("lost"); };
    show_active(host_, form);
    auto* view = static_cast<qt::FormView*>(form.view_data());
    QWidget* button = view->view_of(jog)->widget();
    point_at(button);
    xdo({"mousedown", "1"});
    // The window is taken away only after the press has been heard, so a loss can only follow a
    // down.
    ASSERT_TRUE(wait_for([&] { return !heard.empty(); }));
    c.take_away(view, &elsewhere);
    // The release is always sent, even after the window has gone; in the lost cases it must not
    // also arrive as an up.
    xdo({"mouseup", "1"});
    const std::vector<std::string> expected =
        c.lost ? std::vector<std::string>{"down", "lost"} : std::vector<std::string>{"down", "up"};
    // Waits for two events. The 50 ms that follow let a late up after lost make heard three long,
    // which then fails the comparison.
    EXPECT_TRUE(wait_for([&] { return heard.size() >= 2; }));
    QTest::qWait(50);  // nothing further arrives: no release after the loss
    EXPECT_EQ(heard, expected);
    // The view is destroyed before the form leaves scope at the end of the iteration.
    host_->destroy(form);
  }
}

// The library's message boxes carry the platform's French button captions,
// whatever the user's locale, and answer with the button clicked.
TEST_F(XViews, MessageBoxesHaveFrenchButtonsAndAnswerTheOneClicked) {
  struct Case {
    uint32_t flags;
    QStringList captions;  // sorted
    const char* clicked;
    int answer;
  };
  // The captions are sorted, so the buttons' order on the box does not matter. clicked is matched
  // against the button's text, ampersand included.
  const Case cases[] = {
      {platform::kMbOk | platform::kMbIconError, {"OK"}, "OK", platform::kIdOk},
      {platform::kMbYesNo | platform::kMbIconQuestion, {"&Non", "&Oui"}, "&Non", platform::kIdNo},
      {platform::kMbYesNo, {"&Non", "&Oui"}, "&Oui", platform::kIdYes},
      {platform::kMbOkCancel, {"Annuler", "OK"}, "Annuler", platform::kIdCancel},
      {platform::kMbYesNoCancel, {"&Non", "&Oui", "Annuler"}, "&Non", platform::kIdNo},
      {platform::kMbRetryCancel, {"&Réessayer", "Annuler"}, "&Réessayer", platform::kIdRetry},
      {platform::kMbAbortRetryIgnore, {"&Abandonner", "&Ignorer", "&Réessayer"}, "&Ignorer", platform::kIdIgnore},
  };
  // message_box returns only once a button is clicked, so the click comes from a 10 ms timer that
  // fires inside the box's own event loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    QStringList shown;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Acts once per box: after the first look, shown is no longer empty and later ticks return
      // at once.
      if (box == nullptr || !box->isVisible() || !shown.isEmpty()) return;
      for (QAbstractButton* b : box->buttons()) shown << b->text();
      shown.sort();
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QString::fromUtf8(c.clicked)) {
          // The box is activated before the click so the pointer lands on a window that takes
          // input. xdo runs nested in the slot, and its qWaitFor keeps the box's loop going.
          xdo({"windowactivate", "--sync", wid(box)});
          point_at(b);
          xdo({"click", "1"});
        }
      }
    });
    watch.start();
    const int answer = host_->message_box("Confirmez-vous le lancement du parcour de test", "Confirmation", c.flags);
    EXPECT_EQ(shown, c.captions);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(XViews, KeysTypedOverASelectionReachTheEditsAsTyped) {
  struct Case {
    const char* what;
    bool number;
    const char* start;
    std::function<void(QWidget*, Edit*)> user;
    const char* expected;
  };
  // In the refused case, typing a.7 after 20,5 keeps only the 7: the letter and a second separator
  // are dropped, giving 20,57.
  const Case cases[] = {
      {"Ctrl+A then a digit", true, "20,5", [](QWidget*, Edit*) { xdo({"key", "ctrl+a"}); xdo({"type", "7"}); }, "7"},
      {"Ctrl+A then BackSpace", true, "20,5", [](QWidget*, Edit*) { xdo({"key", "ctrl+a", "BackSpace"}); }, ""},
      {"a double click then digits", true, "20,5",
       [](QWidget* w, Edit*) {
         // The double click near the right end selects the number, so typing 15 replaces 20,5 with
         // 15.
         point_at(w, QPoint(w->width() - 10, w->height() / 2));
         xdo({"click", "--repeat", "2", "--delay", "50", "1"});
         xdo({"type", "15"});
       },
       "15"},
      {"letters and a second separator refused", true, "20,5", [](QWidget*, Edit*) { xdo({"type", "a.7"}); }, "20,57"},
      {"undo of a word typed over all", false, "Acier",
       [](QWidget*, Edit* e) {
         xdo({"key", "ctrl+a"});
         xdo({"type", "Inox"});
         // Waits for Inox before Ctrl+Z, so the undo acts on the typed word and one step brings
         // back Acier.
         ASSERT_TRUE(wait_for([&] { return e->Text() == "Inox"; }));
         xdo({"key", "ctrl+z"});
       },
       "Acier"},
  };
  auto* edit = form_.add<Edit>("Edit1");
  edit->SetBounds(10, 10, 120, 23);
  auto* number = form_.add<NumberEdit>("HPercage");
  number->SetType(NumberType::Float);
  number->SetBounds(10, 50, 120, 23);
  std::vector<std::string> changes;
  // Both edits feed one list. Only its last entry is checked, and it must equal the final text.
  edit->OnChange = number->OnChange = [&](Control& c) { changes.push_back(static_cast<Edit&>(c).Text()); };
  show_active(host_, form_);
  auto* view = static_cast<qt::FormView*>(form_.view_data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The NumberEdit is used through its Edit base, since Text and SetText are all the case needs.
    Edit* model = c.number ? static_cast<Edit*>(number) : edit;
    QWidget* w = view->view_of(model)->widget();
    model->SetText(c.start);
    point_at(w, QPoint(w->width() - 4, w->height() / 2));  // after the text
    // The click gives the edit focus with the caret after any text, so every case starts from a
    // known caret.
    xdo({"click", "1"});
    ASSERT_TRUE(wait_for([&] { return w->hasFocus(); }));
    // Cleared after SetText and the focus click, so only the changes the keys cause count.
    changes.clear();
    c.user(w, model);
    EXPECT_TRUE(wait_for([&] { return model->Text() == c.expected; })) << model->Text();
    // The model's Text and the QLineEdit's own text must agree.
    EXPECT_EQ(static_cast<QLineEdit*>(w)->text().toStdString(), c.expected);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), c.expected);
  }
}

TEST_F(XViews, TypingInTheCodeMemoGoesOnWithTheCompletionListUpAndReplacesTheSelection) {
  struct Case {
    const char* what;
    std::vector<QStringList> user;
    const char* expected;
  };
  const Case cases[] = {
      {"a word that begins a template", {{"type", "print a"}}, "print a"},
      {"Return beside the list ends the line", {{"type", "x = MAX"}, {"key", "Return"}, {"type", "y = 2"}},
       "x = MAX\ny = 2"},
      {"Down then Return takes the template", {{"type", "x = MAX"}, {"key", "Down", "Return"}, {"type", " "}},
       "x = Max(Value1,Value2) "},
      {"typing over everything selected", {{"type", "print 1"}, {"key", "ctrl+a"}, {"type", "print 7"}}, "print 7"},
      {"Shift+Home then BackSpace", {{"type", "a = 1"}, {"key", "Return"}, {"type", "b = 2"}, {"key", "shift+Home", "BackSpace"}},
       "a = 1\n"},
      {"Escape, then Return is a new line", {{"type", "x = MA"}, {"key", "Escape", "Return"}, {"type", "y = 2"}},
       "x = MA\ny = 2"},
  };
  auto* code = form_.add<CodeMemo>("AdvMemo1");
  code->SetBounds(5, 5, 380, 200);
  code->SetAutoCompletion(true);
  std::vector<CompletionTemplate> templates;
  // Both leading members of each template get the same string. That is why Down then Return after
  // MAX yields Max(Value1,Value2).
  for (const char* t : {"AIn(Chanel)", "Max(Value1,Value2)", "Print", "PrintAt"}) templates.push_back({t, t, {}});
  code->SetTemplates(templates);
  show_active(host_, form_);
  auto* view = static_cast<qt::FormView*>(form_.view_data());
  QWidget* w = view->view_of(code)->widget();
  // The memo is focused once. Each case only clears its text, so the focus carries across cases.
  point_at(w);
  xdo({"click", "1"});
  ASSERT_TRUE(wait_for([&] { return w->hasFocus(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    code->SetText("");
    // Each step is one xdotool call, run to its end before the next; {"key", "Down", "Return"}
    // sends both keys in one call.
    for (const QStringList& step : c.user) xdo(step);
    EXPECT_TRUE(wait_for([&] { return code->Text() == c.expected; })) << code->Text();
    EXPECT_EQ(static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString(), c.expected);
  }
}

// A real double click on a cell whose click and double click share one
// handler (the I/O frame's output toggle) runs it twice, no more.
TEST_F(XViews, ADoubleClickOnAGridCellIsOneClickAndOneDoubleClick) {
  auto* grid = form_.add<StringGrid>("IODisplay", 4, 3);
  grid->SetBounds(8, 8, 200, 80);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  int toggles = 0;
  // One counter serves both handlers. A click plus a double click gives 2, and a second click
  // reported as a click would make it 3.
  grid->OnClickCell = grid->OnDblClickCell = [&](Control&, int, int) { ++toggles; };
  show_active(host_, form_);
  auto* view = static_cast<qt::FormView*>(form_.view_data());
  auto* t = static_cast<QTableWidget*>(view->view_of(grid)->widget());
  // index(2, 1) is row 2, column 1, past the fixed row and column. visualRect is in viewport
  // coordinates, hence the viewport as the widget pointed at.
  point_at(t->viewport(), t->visualRect(t->model()->index(2, 1)).center());
  // One xdotool call sends both clicks, 40 ms apart.
  xdo({"click", "--repeat", "2", "--delay", "40", "1"});
  EXPECT_TRUE(wait_for([&] { return toggles >= 2; }));
  // One more event pass lets a late third callback arrive before the exact count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(toggles, 2);
}

}  // namespace
}  // namespace crvn::forms
