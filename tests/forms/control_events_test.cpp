// The control model's event rules: what the program does (setters) and what
// the user does (User* entry points) fire different events, as the windows
// expect: a check box set in code clicks, a track bar reports every actual
// change, a combo set in code stays silent, a double click is a click then a
// double click. Forms: modal results, close handlers, the headless cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

using testing::ManualUi;

// A form with one control of each kind whose events are recorded as
// "name.Event".
struct Controls {
  // Declared first because the control members below are initialized in declaration order and each
  // one calls form.add, so the form must already exist.
  Form form{"TTestForm", "TestForm"};
  std::vector<std::string> events;
  CheckBox* check = form.add<CheckBox>("Check", "Check");
  RadioButton* radio1 = form.add<RadioButton>("Radio1");
  RadioButton* radio2 = form.add<RadioButton>("Radio2");
  TrackBar* track = form.add<TrackBar>("Track");
  ComboBox* combo = form.add<ComboBox>("Combo");
  Edit* edit = form.add<Edit>("Edit");
  NumberEdit* number = form.add<NumberEdit>("Number");
  PageControl* pages = form.add<PageControl>("Pages");
  Button* button = form.add<Button>("Button", "OK");
  UpDown* updown = form.add<UpDown>("UpDown");

  // The handler captures this, so every event lands in this object's events list; what must be a
  // string literal or other string that outlives the handler, since only the pointer is kept.
  NotifyEvent record(const char* what) {
    return [this, what](Control& c) { events.push_back(c.name() + "." + what); };
  }

  // Ranges, items, pages and the associate are set before any handler is attached, so this setup
  // records nothing.
  Controls() {
    track->SetRange(0, 100);
    combo->SetItems({"a", "b", "c"});
    pages->AddPage("Page1", "One");
    pages->AddPage("Page2", "Two");
    // Range 0..3 with the number edit as associate: up-down clicks write their position into the
    // number edit, which is why a click shows up as Number.OnChange.
    updown->SetRange(0, 3);
    updown->SetAssociate(number);
    // OnClick and OnDblClick are reached through Control*, so one loop serves all five kinds; the
    // combo takes both these and OnChange, so choosing an item logs a click and then a change.
    for (Control* c : std::initializer_list<Control*>{check, radio1, radio2, button, combo}) {
      c->OnClick = record("OnClick");
      c->OnDblClick = record("OnDblClick");
    }
    // OnChange is assigned through a cast to each concrete kind; a control that matches none of
    // the casts is left without a handler.
    for (Control* c : std::initializer_list<Control*>{track, combo, edit, number, pages}) {
      NotifyEvent e = record("OnChange");
      if (auto* t = dynamic_cast<TrackBar*>(c)) t->OnChange = e;
      if (auto* t = dynamic_cast<ComboBox*>(c)) t->OnChange = e;
      if (auto* t = dynamic_cast<Edit*>(c)) t->OnChange = e;
      if (auto* t = dynamic_cast<PageControl*>(c)) t->OnChange = e;
    }
  }
};

// One row of the table: a label for the failure trace, the action run on a fresh Controls, and the
// events it must log, in order.
struct EventRuleCase {
  const char* what;
  std::function<void(Controls&)> act;
  std::vector<std::string> expected;
};

TEST(EventRules, CodeAndUserActionsFireWhatTheWindowsExpect) {
  // Created before any Controls, so it outlives every form built in the loop.
  ManualUi ui;
  // Worked rows: for the radios, clicking Radio2 first unchecks Radio1, so Radio1 clicks again
  // before Radio2 does. SetPosition(400) clamps to 100 and fires once, and the later
  // SetPosition(100) changes nothing. With the position at 80, SetRange(0, 50) pulls it to 50,
  // which is a second change.
  const EventRuleCase cases[] = {
      {"check set in code", [](Controls& c) { c.check->SetChecked(true); }, {"Check.OnClick"}},
      {"check set to what it is", [](Controls& c) { c.check->SetChecked(false); }, {}},
      {"check clicked", [](Controls& c) { c.check->UserClick(); }, {"Check.OnClick"}},
      {"check double-clicked: a click, then the double click",
       [](Controls& c) { c.check->UserDblClick(); }, {"Check.OnClick", "Check.OnDblClick"}},
      {"disabled check clicked", [](Controls& c) { c.check->SetEnabled(false); c.check->UserClick(); }, {}},
      {"space typed on a check", [](Controls& c) { c.check->UserKeyPress(U' '); }, {"Check.OnClick"}},
      {"radio clicked unchecks its sibling, which clicks too",
       [](Controls& c) { c.radio1->UserClick(); c.radio2->UserClick(); },
       {"Radio1.OnClick", "Radio1.OnClick", "Radio2.OnClick"}},
      {"track moved in code", [](Controls& c) { c.track->SetPosition(40); }, {"Track.OnChange"}},
      {"track set where it is", [](Controls& c) { c.track->SetPosition(0); }, {}},
      {"track clamped to its range", [](Controls& c) { c.track->SetPosition(400); c.track->SetPosition(100); },
       {"Track.OnChange"}},
      {"track range cut under its position",
       [](Controls& c) { c.track->SetPosition(80); c.track->SetRange(0, 50); },
       {"Track.OnChange", "Track.OnChange"}},
      {"track dragged", [](Controls& c) { c.track->UserSetPosition(7); }, {"Track.OnChange"}},
      {"combo text and index set in code", [](Controls& c) { c.combo->SetText("b"); c.combo->SetItemIndex(2); }, {}},
      {"combo item chosen", [](Controls& c) { c.combo->UserSelect(1); }, {"Combo.OnClick", "Combo.OnChange"}},
      {"combo typed", [](Controls& c) { c.combo->UserType("zz"); }, {"Combo.OnChange"}},
      {"edit set in code, twice the same", [](Controls& c) { c.edit->SetText("x"); c.edit->SetText("x"); },
       {"Edit.OnChange"}},
      {"edit typed", [](Controls& c) { c.edit->UserKeyPress(U'q'); }, {"Edit.OnChange"}},
      {"number edit swallows a letter", [](Controls& c) { c.number->UserKeyPress(U'q'); }, {}},
      {"up-down clicked shows in its edit", [](Controls& c) { c.updown->UserClickButton(true); },
       {"Number.OnChange"}},
      {"page chosen in code", [](Controls& c) { c.pages->SetActivePageIndex(1); }, {}},
      {"page tab clicked", [](Controls& c) { c.pages->UserSelectTab(1); }, {"Pages.OnChange"}},
      {"button double-clicked", [](Controls& c) { c.button->UserDblClick(); },
       {"Button.OnClick", "Button.OnDblClick"}},
  };
  // Each row gets a fresh Controls, so state from an earlier row (a disabled check, a moved track)
  // cannot leak into the next.
  for (const EventRuleCase& rule : cases) {
    SCOPED_TRACE(rule.what);
    Controls c;
    // Drops anything construction may have logged, so only the row's own action is compared.
    c.events.clear();
    rule.act(c);
    EXPECT_EQ(c.events, rule.expected);
  }
}

TEST(EventRules, StateAfterUserActions) {
  ManualUi ui;
  Controls c;
  c.combo->UserSelect(2);
  EXPECT_EQ(c.combo->Text(), "c");
  EXPECT_EQ(c.combo->ItemIndex(), 2);
  // Text equal to an item moves the index to that item; text that matches no item gives -1.
  c.combo->SetText("a");
  EXPECT_EQ(c.combo->ItemIndex(), 0);
  c.combo->SetText("nothing like it");
  EXPECT_EQ(c.combo->ItemIndex(), -1);

  // The number edit takes one separator and a leading sign only.
  c.number->SetType(NumberType::Float);
  c.number->SetText("");
  // Traced: '-' is kept as the leading sign, then '1', then ',' as the one separator, then '5';
  // '.' is refused as a second separator, the later '-' because it is not leading, 'x' because it
  // is a letter; '2' is kept, giving "-1,52".
  for (char32_t k : {U'-', U'1', U',', U'5', U'.', U'-', U'x', U'2'}) c.number->UserKeyPress(k);
  EXPECT_EQ(c.number->Text(), "-1,52");
  double v = 0;
  // The comma is read as the decimal separator, so the value is -1.52.
  ASSERT_TRUE(c.number->TryFloatValue(&v));
  EXPECT_DOUBLE_EQ(v, -1.52);
  // Key code 8 removes the last character, as the expected "-1,5" shows.
  c.number->UserKeyPress(8);
  EXPECT_EQ(c.number->Text(), "-1,5");

  // The up-down wraps only when asked to, and may be refused.
  c.updown->SetPosition(3);
  c.updown->UserClickButton(true);
  EXPECT_EQ(c.updown->Position(), 3);
  c.updown->SetWrap(true);
  c.updown->UserClickButton(true);
  EXPECT_EQ(c.updown->Position(), 0);
  c.updown->OnChanging = [](Control&, bool& allow) { allow = false; };
  c.updown->UserClickButton(true);
  EXPECT_EQ(c.updown->Position(), 0);
  // The associate still shows 0 because the refused click changed nothing after the wrap.
  EXPECT_EQ(c.number->Text(), "0");

  // A tab change the handler refuses stays where it was.
  c.pages->OnChanging = [](Control&, bool& allow) { allow = false; };
  c.pages->UserSelectTab(1);
  EXPECT_EQ(c.pages->ActivePageIndex(), 0);
  EXPECT_TRUE(c.pages->Pages()[0]->Visible());
  EXPECT_FALSE(c.pages->Pages()[1]->Visible());
}

// A dialog with OK (modal result 1) and a close handler log.
struct Dialog {
  // Only OK carries a modal result; Plain has none, so clicking it alone does not end the dialog.
  Form form{"TDialog", "Dialog"};
  Button* ok = form.add<Button>("OK", "OK");
  Button* plain = form.add<Button>("Plain", "Plain");
  std::vector<std::string> events;
  Dialog() {
    ok->SetModalResult(kMrOk);
    form.OnShow = [this](Control&) { events.push_back("OnShow"); };
    form.OnCloseQuery = [this](Control&, bool&) { events.push_back("OnCloseQuery"); };
    form.OnClose = [this](Control&, CloseAction&) { events.push_back("OnClose"); };
    form.OnHide = [this](Control&) { events.push_back("OnHide"); };
  }
};

TEST(Modal, WithoutAViewADialogEndsAsAUserWhoCancels) {
  ManualUi ui;
  Dialog d;
  // With no driver installed, ShowModal runs the whole close sequence and returns cancel.
  EXPECT_EQ(d.form.ShowModal(), kMrCancel);
  EXPECT_EQ(d.events, (std::vector<std::string>{"OnShow", "OnCloseQuery", "OnClose", "OnHide"}));
  EXPECT_FALSE(d.form.Visible());
  EXPECT_FALSE(d.form.Modal());
}

TEST(Modal, TheDriverPlaysTheUser) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> user;
    int result;
  };
  const Case cases[] = {
      {"OK button", [](Dialog& d) { d.ok->UserClick(); }, kMrOk},
      {"handler sets the result", [](Dialog& d) {
         // Setting the form's result from a handler ends the dialog just as a button carrying that
         // result would.
         d.plain->OnClick = [&d](Control&) { d.form.SetModalResult(kMrYes); };
         d.plain->UserClick();
       }, kMrYes},
      {"close box", [](Dialog& d) { d.form.UserClose(); }, kMrCancel},
      {"button without a result leaves it open: cancelled at the end", [](Dialog& d) { d.plain->UserClick(); },
       kMrCancel},
      {"OK refused by the close query: cancelled at the end", [](Dialog& d) {
         // The refusal keeps the form open, so once the driver returns the showing still ends as
         // cancelled.
         d.form.OnCloseQuery = [](Control&, bool& can) { can = false; };
         d.ok->UserClick();
       }, kMrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own UI and dialog, so a handler replaced by one case cannot reach the
    // next.
    ManualUi ui;
    Dialog d;
    bool was_modal = false;
    // The driver runs while the form is shown modally; was_modal records that it really was both
    // modal and visible at that point.
    SetModalDriverForTesting([&](Form& f) {
      was_modal = f.Modal() && f.Visible();
      c.user(d);
    });
    EXPECT_EQ(d.form.ShowModal(), c.result);
    EXPECT_TRUE(was_modal);
    EXPECT_FALSE(d.form.Visible());
  }
}

// The unload ends a modal form while a handler of it is still running (a
// question it asked is closed under it): what the handler or the close
// handlers do afterwards cannot keep the form open, and the next showing
// is a plain one again.
TEST(Modal, AnEndedModalFormStaysEndedWhateverItsHandlersDo) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> after_end;
  };
  const Case cases[] = {
      {"handler sets the result back to none", [](Dialog& d) { d.form.SetModalResult(kMrNone); }},
      {"handler sets another result", [](Dialog& d) { d.form.SetModalResult(kMrOk); }},
      {"close query refuses", [](Dialog& d) { d.form.OnCloseQuery = [](Control&, bool& can) { can = false; }; }},
      {"close handler keeps the form", [](Dialog& d) {
         d.form.OnClose = [](Control&, CloseAction& a) { a = CloseAction::None; };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManualUi ui;
    Dialog d;
    bool stepped_out = false;
    // EndModal comes first, then the case's attempt to undo it, then one step; stepped_out being
    // true shows the step still left the loop.
    SetModalDriverForTesting([&](Form& f) {
      f.EndModal();
      c.after_end(d);
      stepped_out = f.ModalStep();
    });
    EXPECT_EQ(d.form.ShowModal(), kMrCancel);
    EXPECT_TRUE(stepped_out);
    EXPECT_FALSE(d.form.Visible());
    // The next showing is not ended before it starts.
    d.form.OnCloseQuery = nullptr;
    d.form.OnClose = nullptr;
    SetModalDriverForTesting([&](Form&) { d.ok->UserClick(); });
    EXPECT_EQ(d.form.ShowModal(), kMrOk);
  }
  // Reset so that later tests get the headless cancel again.
  SetModalDriverForTesting(nullptr);
  // Not modal: nothing to end, and nothing is kept for a later showing.
  ManualUi ui;
  Dialog d;
  // On a form that is not modal this does nothing, and the following ShowModal still returns the
  // driver's OK instead of ending early.
  d.form.EndModal();
  SetModalDriverForTesting([&](Form&) { d.ok->UserClick(); });
  EXPECT_EQ(d.form.ShowModal(), kMrOk);
  SetModalDriverForTesting(nullptr);
}

TEST(Modal, AModelessFormClosesByHidingUnlessRefused) {
  ManualUi ui;
  Dialog d;
  d.form.Show();
  // The log below holds a single OnShow, so showing a visible form again fires nothing.
  d.form.Show();  // again: no second OnShow
  d.form.UserClose();
  EXPECT_FALSE(d.form.Visible());
  EXPECT_EQ(d.events, (std::vector<std::string>{"OnShow", "OnCloseQuery", "OnClose", "OnHide"}));
  d.form.Show();
  // CloseAction::None overrides the hide, so the form stays visible after the close box.
  d.form.OnClose = [](Control&, CloseAction& a) { a = CloseAction::None; };
  d.form.UserClose();
  EXPECT_TRUE(d.form.Visible());
}

TEST(Layout, DockedAndAnchoredChildrenFollowTheirParent) {
  ManualUi ui;
  Form f("TLayout", "Layout");
  // Rect reads as left, top, width, height: the client-aligned panel takes the 300 - 50 = 250 rows
  // under the top panel.
  f.SetClientSize(400, 300);
  auto* top = f.add<Panel>("Top");
  top->SetHeight(50);
  top->SetAlign(Align::Top);
  auto* rest = f.add<Panel>("Rest");
  rest->SetAlign(Align::Client);
  auto* corner = f.add<Button>("Corner");
  corner->SetBounds(300, 250, 80, 25);
  corner->SetAnchors(false, false, true, true);
  auto* stretch = f.add<Edit>("Stretch");
  stretch->SetBounds(10, 10, 100, 20);
  stretch->SetAnchors(true, true, true, false);

  EXPECT_EQ(top->Bounds(), (Rect{0, 0, 400, 50}));
  EXPECT_EQ(rest->Bounds(), (Rect{0, 50, 400, 250}));
  // Traced for the 100-pixel growth on each axis: the corner, anchored right and bottom, moves
  // from (300, 250) to (400, 350) at the same size; the edit, anchored left, top and right, keeps
  // its origin and grows from 100 to 200 wide.
  f.UserResize(500, 400);
  EXPECT_EQ(top->Bounds(), (Rect{0, 0, 500, 50}));
  EXPECT_EQ(rest->Bounds(), (Rect{0, 50, 500, 350}));
  EXPECT_EQ(corner->Bounds(), (Rect{400, 350, 80, 25}));
  EXPECT_EQ(stretch->Bounds(), (Rect{10, 10, 200, 20}));
}

}  // namespace
}  // namespace crvn::forms
