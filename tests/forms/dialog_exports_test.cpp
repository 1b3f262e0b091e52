// The dialog exports and the window calls of the core, headless with a fake
// board: create once and show at every call, the user-EEPROM period taken
// only at creation, the parameter card's four settings, the plasma dialog's
// hand-back (nothing written unless confirmed and every number converts),
// the THC window's messages, and the windows
// destroyed in the unload's order with their pointers cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crvn2/dialogs.h"
#include "fake_board_api.h"
#include "forms/basic/basic_dlg.h"
#include "forms/cutting/oxy_setting_form.h"
#include "forms/cutting/plasma_setting_form.h"
#include "forms/eeprom/user_eeprom_form.h"
#include "forms/runtime/forms_ui.h"
#include "forms/library_windows.h"
#include "forms/monitors/status_monitor.h"
#include "forms/param_card/param_card.h"
#include "forms/thc/thc_status_dlg.h"
#include "forms/user_bits/user_bits_form.h"
#include "manual_ui.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

using platform::LibraryWindow;

constexpr LibraryWindow kAll[] = {LibraryWindow::kStatusMonitor, LibraryWindow::kStatusMonitor1,
                                  LibraryWindow::kThcStatus,     LibraryWindow::kBasicConsole,
                                  LibraryWindow::kParamCard,     LibraryWindow::kUserEeprom,
                                  LibraryWindow::kUserBits};

// The library's windows for one test: the forms port installed and the THC
// window created as at load; every window destroyed at the end.
class Windows : public ::testing::Test {
 protected:
  Windows() { StartWindows(); }
  ~Windows() override {
    for (LibraryWindow w : kAll) platform::ui().destroy_window(w);
    StopWindows();
    platform::set_ui(nullptr);
  }
  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  // The cutting dialogs keep their settings and tables in the host folder.
  testing::TempDir host_;
  struct HostFolder {
    explicit HostFolder(const std::string& path) { platform::set_host_folder_for_tests(path); }
    ~HostFolder() { platform::set_host_folder_for_tests(""); }
  } host_folder_{host_.path()};
};

TEST_F(Windows, SingleInstancesAreCreatedOnceAndShownAtEveryCall) {
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<Form*()> window;
    void* const* exported;
  };
  const Case cases[] = {
      {"BASIC console", [] { _CRVN_BasicControlDlg(); }, [] { return static_cast<Form*>(BasicDlg()); }, &_BasicDlg},
      {"user bits", [] { _CRVN_UserMBBitDlg(); }, [] { return static_cast<Form*>(FormUserMBbits()); },
       &_FormUserMBbits},
      {"user EEPROM", [] { _CRVN_UserEEPROMDlg(0); }, [] { return static_cast<Form*>(FormUserEEPROM()); },
       &_FormUserEEPROM},
      {"parameter card", [] { _CRVN_ParametersDlg(1, 1, 1, nullptr); },
       [] { return static_cast<Form*>(FormParamCard()); }, &_FormParamCard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.window(), nullptr);
    EXPECT_EQ(*c.exported, nullptr);
    c.open();
    Form* first = c.window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*c.exported, first);
    EXPECT_TRUE(first->Visible());
    first->UserClose();  // closing hides, the window stays
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(c.window(), first);
    c.open();
    EXPECT_EQ(c.window(), first);
    EXPECT_TRUE(first->Visible());
  }
}

TEST_F(Windows, TheUserEepromPeriodIsTakenAtCreationWhenAboveFive) {
  struct Case {
    int first, later, expected;
  };
  const Case cases[] = {{5, 50, 100}, {6, 50, 6}, {200, 300, 200}, {-1, 500, 100}, {0, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " then " << c.later);
    _CRVN_UserEEPROMDlg(c.first);
    _CRVN_UserEEPROMDlg(c.later);
    ASSERT_NE(FormUserEEPROM(), nullptr);
    EXPECT_EQ(FormUserEEPROM()->RefreshPeriod, c.expected);
    EXPECT_EQ(FormUserEEPROM()->TimerRefresh->Interval(), c.expected);
    destroy_library_window(LibraryWindow::kUserEeprom);
    EXPECT_EQ(_FormUserEEPROM, nullptr);
  }
}

TEST_F(Windows, TheParameterCardTakesItsFourSettingsAtEveryCall) {
  _CRVN_ParametersDlg(0, 0, 1, "");
  TFormParamCard* card = FormParamCard();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->ShowExport, 0);
  EXPECT_EQ(card->ShowImport, 0);
  EXPECT_EQ(card->ShowInterpBasic, 1);
  EXPECT_EQ(card->PrmFileName, "");
  EXPECT_TRUE(card->Visible());

  // The first tab is made active only when the card is created.
  card->PageControl1->AddPage("TabSheet1", "Axes");
  card->PageControl1->AddPage("TabSheet2", "Status");
  card->PageControl1->UserSelectTab(1);
  _CRVN_ParametersDlg(1, 0, 0, "params/machine.prm");
  EXPECT_EQ(card->PageControl1->ActivePageIndex(), 1);
  EXPECT_EQ(card->ShowExport, 1);
  EXPECT_EQ(card->ShowInterpBasic, 0);
  EXPECT_EQ(card->PrmFileName, "params/machine.prm");
  _CRVN_ParametersDlg(1, 1, 1, nullptr);
  EXPECT_EQ(card->PrmFileName, "");

  // The scripts' two functions open it with their settings.
  platform::ui().open_parameter_card(1, 1, 1, "x");
  EXPECT_EQ(card->PrmFileName, "x");
}

// The ten targets of _CRVN_PlasmaSettingDlg, starting at values that no
// dialog writes.
struct PlasmaTargets {
  double d[6] = {-1, -1, -1, -1, -1, -1};
  int32_t i[4] = {-1, -1, -1, -1};
  int32_t call() { return _CRVN_PlasmaSettingDlg(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &i[0], &i[1], &i[2], &i[3]); }
  bool untouched() const {
    for (double v : d) {
      if (v != -1) return false;
    }
    for (int32_t v : i) {
      if (v != -1) return false;
    }
    return true;
  }
};

// Plays a user who fills the dialog and then confirms (or not).
std::function<void(Form&)> fill(const std::vector<std::string>& texts, bool thc, bool confirm) {
  return [=](Form& f) {
    auto& d = dynamic_cast<TPlasmaSettingForm&>(f);
    NumberEdit* edits[] = {d.HPercage, d.TPercage, d.HCoupe, d.Vitesse, d.THCVoltage, d.Intensite};
    // The current is read-only in the dialog: it comes from the table.
    for (int k = 0; k < 6; ++k) edits[k]->ReadOnly() ? edits[k]->SetText(texts[k]) : edits[k]->UserType(texts[k]);
    // The dialog opens with the boxes of the last closing (its settings).
    if (!d.PalpageOne->Checked()) d.PalpageOne->UserClick();
    if (d.THCActif->Checked() != thc) d.THCActif->UserClick();
    d.CheckBoxSimulation->UserClick();
    if (confirm) f.SetModalResult(kMrOk);
  };
}

TEST_F(Windows, ThePlasmaDialogHandsBackOnlyWhatWasConfirmed) {
  {
    SCOPED_TRACE("cancelled");
    PlasmaTargets t;
    SetModalDriverForTesting(fill({"1", "2", "3", "4", "5", "6"}, true, false));
    EXPECT_EQ(t.call(), kMrCancel);
    EXPECT_TRUE(t.untouched());
  }
  {
    SCOPED_TRACE("no view, no driver: cancelled");
    PlasmaTargets t;
    SetModalDriverForTesting(nullptr);
    EXPECT_EQ(t.call(), kMrCancel);
    EXPECT_TRUE(t.untouched());
  }
  {
    SCOPED_TRACE("confirmed with THC off: the voltage is 0.0 whatever its edit holds");
    PlasmaTargets t;
    SetModalDriverForTesting(fill({"1,5", " 0.4 ", "3", "25;mm/s", "not a number", "45"}, false, true));
    EXPECT_EQ(t.call(), kMrOk);
    EXPECT_DOUBLE_EQ(t.d[0], 1.5);
    EXPECT_DOUBLE_EQ(t.d[1], 0.4);
    EXPECT_DOUBLE_EQ(t.d[2], 3);
    EXPECT_DOUBLE_EQ(t.d[3], 25);
    EXPECT_EQ(t.d[4], 0.0);
    EXPECT_FALSE(std::signbit(t.d[4]));
    EXPECT_DOUBLE_EQ(t.d[5], 45);
    EXPECT_EQ(t.i[0], 1);  // single probing
    EXPECT_EQ(t.i[1], 0);  // THC
    EXPECT_EQ(t.i[2], 0);  // torch-return check
    EXPECT_EQ(t.i[3], 1);  // test run
  }
  {
    SCOPED_TRACE("confirmed with THC on");
    PlasmaTargets t;
    SetModalDriverForTesting(fill({"1", "2", "3", "4", "118,5", "6"}, true, true));
    EXPECT_EQ(t.call(), kMrOk);
    EXPECT_DOUBLE_EQ(t.d[4], 118.5);
    EXPECT_EQ(t.i[1], 1);
  }
  for (int bad = 0; bad < 6; ++bad) {
    SCOPED_TRACE(::testing::Message() << "confirmed, edit " << bad << " not a number: nothing written");
    std::vector<std::string> texts = {"1", "2", "3", "4", "5", "6"};
    texts[bad] = "1,2,3";
    PlasmaTargets t;
    SetModalDriverForTesting(fill(texts, true, true));
    EXPECT_EQ(t.call(), kMrCancel);
    EXPECT_TRUE(t.untouched());
  }
  {
    SCOPED_TRACE("null targets are skipped");
    SetModalDriverForTesting(fill({"1", "2", "3", "4", "5", "6"}, true, true));
    EXPECT_EQ(_CRVN_PlasmaSettingDlg(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr),
              kMrOk);
  }
}

TEST_F(Windows, TheScriptsCuttingDialogsReadTheirOwnControls) {
  SetModalDriverForTesting([](Form& f) {
    if (auto* oxy = dynamic_cast<TOxySettingForm*>(&f)) {
      oxy->HPercage->UserType("12");
      oxy->TChauffe->UserType("30");
      oxy->AdvEditOption3->SetText("7");  // read-only, hidden: set by the table
      oxy->CheckBoxOption2->UserClick();
      f.SetModalResult(kMrOk);
    }
  });
  platform::CuttingDialogControls c;
  EXPECT_EQ(platform::ui().run_cutting_dialog(platform::CuttingDialogKind::kOxyFuel, &c), kMrOk);
  EXPECT_EQ(c.pierce, "12");
  EXPECT_EQ(c.pierce_time, "30");
  EXPECT_EQ(c.option3, "7");
  EXPECT_TRUE(c.option2);
  platform::CuttingDialogControls untouched;
  untouched.pierce = "kept";
  EXPECT_EQ(platform::ui().run_cutting_dialog(platform::CuttingDialogKind::kPlasma, &untouched), kMrCancel);
  EXPECT_EQ(untouched.pierce, "kept");
}

TEST_F(Windows, TheThcWindowExistsHiddenAndAnswersItsTwoMessages) {
  TTHCStatusDlg* thc = THCStatusDlg();
  ASSERT_NE(thc, nullptr);
  EXPECT_EQ(_THCStatusDlg, thc);
  EXPECT_FALSE(thc->Visible());
  EXPECT_TRUE(thc->StayOnTop());
  EXPECT_EQ(thc->GetBorderStyle(), BorderStyle::None);
  platform::ui().show_thc_status();  // sent: done when it returns
  EXPECT_TRUE(thc->Visible());
  platform::ui().hide_thc_status();  // posted: done when the UI thread gets to it
  EXPECT_TRUE(thc->Visible());
  ui_.run_pending();
  EXPECT_FALSE(thc->Visible());

  thc->SetCaption("Autre");  // not found: nothing happens
  platform::ui().show_thc_status();
  EXPECT_FALSE(thc->Visible());
  thc->SetCaption("Contrôle THC");
  destroy_library_window(LibraryWindow::kThcStatus);
  platform::ui().show_thc_status();
  platform::ui().hide_thc_status();
  ui_.run_pending();
}

TEST_F(Windows, UnloadDestroysTheWindowsInItsOrderAndClearsThePointers) {
  platform::ui().create_status_monitor(1);
  ASSERT_NE(StatusMonitor(), nullptr);
  EXPECT_TRUE(StatusMonitor()->Visible());  // shown modeless at load
  EXPECT_EQ(StatusMonitor()->ClassName(), "TStatusMonitor");
  _CRVN_BasicControlDlg();
  _CRVN_ParametersDlg(1, 1, 1, "");
  _CRVN_UserEEPROMDlg(0);
  _CRVN_UserMBBitDlg();
  std::vector<std::string> gone;
  for (Form* f : {static_cast<Form*>(StatusMonitor()), static_cast<Form*>(THCStatusDlg()),
                  static_cast<Form*>(BasicDlg()), static_cast<Form*>(FormParamCard()),
                  static_cast<Form*>(FormUserEEPROM()), static_cast<Form*>(FormUserMBbits())}) {
    f->OnDestroy = [&gone](Control& c) { gone.push_back(static_cast<Form&>(c).ClassName()); };
  }
  for (LibraryWindow w : kAll) platform::ui().destroy_window(w);
  EXPECT_TRUE(gone.empty());  // only once the UI thread stops
  EXPECT_TRUE(StopWindows());
  EXPECT_EQ(gone, (std::vector<std::string>{"TStatusMonitor", "TTHCStatusDlg", "TBasicDlg", "TFormParamCard",
                                            "TFormUserEEPROM", "TFormUserMBbits"}));
  for (void* p : {_BasicDlg, _FormParamCard, _FormUserEEPROM, _FormUserMBbits, _THCStatusDlg}) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(StatusMonitor(), nullptr);
}

}  // namespace
}  // namespace crvn::forms
