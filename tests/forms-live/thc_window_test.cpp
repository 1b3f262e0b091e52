// The THC status window: what a show reads and sets, the 100 ms refresh
// through the arc filter, the target sent to the board, the edit's checks,
// the empty scale without a settings file, and lookup by class and caption.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "fake_board_api.h"
#include "forms/support/lenient_number.h"
#include "forms/thc/thc_status_dlg.h"
#include "forms/runtime/window_registry.h"
#include "manual_ui.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

class ThcWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host_folder_for_tests(dir_.path());
    SetDecimalSeparatorForTesting(',');
  }
  void TearDown() override {
    SetDecimalSeparatorForTesting(0);
    platform::set_host_folder_for_tests("");
  }
  void WriteSettings(const std::string& text) { std::ofstream(dir_.file("CRVN2.ini")) << text; }
  int Count(const std::string& name) { return board_.count(name); }
  std::vector<int64_t> LastArgs(const std::string& name) {
    std::vector<int64_t> args;
    for (const auto& c : board_.calls()) {
      if (c.name == name) args = c.args;
    }
    return args;
  }

  testing::TempDir dir_;
  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
};

TEST_F(ThcWindow, ShowFromThePcSetsScaleAndKeepsTheBoardsTarget) {
  WriteSettings("[PLASMA]\n");
  TTHCStatusDlg dlg;
  EXPECT_FALSE(dlg.Visible());
  EXPECT_EQ(FindWindow("TTHCStatusDlg", "Contrôle THC"), &dlg);
  EXPECT_EQ(dlg.GetBorderStyle(), BorderStyle::None);
  EXPECT_TRUE(dlg.StayOnTop());
  EXPECT_EQ(dlg.AdvEditTHCTarget->Text(), "0,00");

  board_.set_parameter(85, 0);
  board_.set_parameter(72, 1);
  board_.set_status(13, 500);  // the board's THC target
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  EXPECT_TRUE(dlg.Visible());
  EXPECT_EQ(dlg.LabelSourceMini->Caption(), "0");
  EXPECT_EQ(dlg.LabelSourceMaxi->Caption(), "350");
  EXPECT_EQ(dlg.THCTarget->Frequency(), 3500);
  EXPECT_EQ(dlg.THCTarget->PageSize(), 2);
  EXPECT_EQ(dlg.THCTarget->LineSize(), 1);
  EXPECT_EQ(dlg.THCTarget->Position(), 4887);
  EXPECT_EQ(LastArgs("SetTHCTarget"), std::vector<int64_t>{500});  // 500 stays 500
  EXPECT_EQ(dlg.AdvEditTHCTarget->Text(), "171,04");
  EXPECT_TRUE(dlg.THCTarget->Enabled());
  EXPECT_TRUE(dlg.AdvEditTHCTarget->Enabled());

  board_.clear_calls();
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);  // already visible: reads nothing
  EXPECT_TRUE(board_.calls().empty());
  dlg.Dispatch(WM_HIDETHCSTATUS, 0, 0);
  EXPECT_FALSE(dlg.Visible());
  dlg.Dispatch(WM_HIDETHCSTATUS, 0, 0);
  EXPECT_FALSE(dlg.Visible());
}

TEST_F(ThcWindow, TargetFromAnAnalogInputFollowsItAndSendsNothing) {
  WriteSettings("[PLASMA]\n");
  TTHCStatusDlg dlg;
  board_.set_parameter(85, 2);
  board_.set_parameter(72, 1);
  board_.set_status(10, 1023);
  board_.set_status(9, 500);
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  EXPECT_FALSE(dlg.THCTarget->Enabled());
  EXPECT_FALSE(dlg.AdvEditTHCTarget->Enabled());
  EXPECT_EQ(LastArgs("GetBoardStatus"), std::vector<int64_t>{0x400});
  const int first = dlg.THCTarget->Position();
  ui_.advance_ms(2000);  // the filter settles on the input
  EXPECT_GT(dlg.THCTarget->Position(), first);
  EXPECT_GE(dlg.THCTarget->Position(), 9990);
  EXPECT_EQ(Count("SetTHCTarget"), 0);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Caption(), "171 V");
  EXPECT_NEAR(dlg.AdvProgressBarTHCValue->Position(), 4887, 12);
}

TEST_F(ThcWindow, MeasureRefreshesEveryTenthOfASecondWhileVisible) {
  WriteSettings("[PLASMA]\n");
  TTHCStatusDlg dlg;
  board_.set_parameter(72, 3);
  board_.set_status(11, 1000);
  ui_.advance_ms(500);
  EXPECT_EQ(Count("GetBoardStatus"), 0);  // hidden: nothing
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  board_.clear_calls();
  ui_.advance_ms(100);
  EXPECT_EQ(LastArgs("GetBoardStatus"), std::vector<int64_t>{0x800});
  // First filter step of 1000: 6 raw points, 2.05 V on 0-350 V over 0-1023.
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Caption(), "2 V");
  board_.fail("GetBoardStatus", 0, -1);
  ui_.advance_ms(300);  // failed queries feed the filter nothing
  board_.clear_failures();
  ui_.advance_ms(100);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Caption(), "17 V");  // second step: 50 points
}

TEST_F(ThcWindow, TheEditAcceptsOnlyNumbersWithinTheScale) {
  WriteSettings("[PLASMA]\n");
  TTHCStatusDlg dlg;
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  struct Row {
    const char* text;
    bool valid;
  };
  const Row rows[] = {{"abc", false}, {"", false}, {"351", false}, {"-1", false}, {"145", true}, {"200,5", true}};
  for (const Row& r : rows) {
    const int before = dlg.THCTarget->Position();
    std::string value = r.text;
    bool valid = true;
    dlg.AdvEditTHCTarget->OnValueValidate(*dlg.AdvEditTHCTarget, value, valid);
    EXPECT_EQ(valid, r.valid) << r.text;
    if (!r.valid) {
      EXPECT_EQ(dlg.THCTarget->Position(), before) << r.text;
    }
  }
  EXPECT_EQ(dlg.THCTarget->Position(), 5729);  // 200.5 V at the nearest position
  std::string value = "145";
  bool valid = false;
  dlg.AdvEditTHCTarget->OnValueValidate(*dlg.AdvEditTHCTarget, value, valid);
  EXPECT_EQ(dlg.THCTarget->Position(), 4143);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Levels()[1].percent, 36);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Levels()[2].percent, 46);
  EXPECT_EQ(LastArgs("SetTHCTarget"), std::vector<int64_t>{424});
}

// What Return (or Tab) after typing leaves: the nearest position's target,
// which a second and third validation of its own text keep; a refused
// entry shows the target it left in place.
TEST_F(ThcWindow, ValidatingTheShownTargetAgainChangesNothing) {
  WriteSettings("[PLASMA]\n");  // 0 to 350 V: 0,035 V a position
  TTHCStatusDlg dlg;
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  NumberEdit& edit = *dlg.AdvEditTHCTarget;
  struct Case {
    const char* typed;
    const char* shown;
    int position;
  };
  const Case cases[] = {
      {"252,87", "252,88", 7225}, {"252.84", "252,84", 7224}, {"145", "145,01", 4143}, {"0", "0,34", 0},
      {"350", "350,00", 10000},   {"abc", "350,00", 10000},   {"351", "350,00", 10000}, {"", "350,00", 10000},
      {"171,04", "171,04", 4887}, {"-0,5", "171,04", 4887},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    edit.UserType(c.typed);
    edit.UserCommit();
    EXPECT_EQ(edit.Text(), c.shown);
    EXPECT_EQ(dlg.THCTarget->Position(), c.position);
    board_.clear_calls();
    for (int again = 0; again < 2; ++again) edit.UserCommit();  // Return, then Tab
    EXPECT_EQ(edit.Text(), c.shown);
    EXPECT_EQ(dlg.THCTarget->Position(), c.position);
    EXPECT_EQ(Count("SetTHCTarget"), 0);
  }
}

// Targets the library passes on to no board (0, and 1024 on a scale that
// reaches it): the window sends the nearest one it does pass on and shows
// that one, whichever way the user got there.
TEST_F(ThcWindow, ATargetTheBoardWouldNotGetIsNeverShown) {
  struct Case {
    const char* what;
    const char* settings;
    bool typed;         // typed into the edit, else the bar moved there
    const char* value;  // text typed, or the position
    int64_t sent;
    const char* shown;
  };
  const Case cases[] = {
      {"Home", "[PLASMA]\n", false, "0", 1, "0,34"},
      {"a position below half a step", "[PLASMA]\n", false, "4", 1, "0,34"},
      {"0 typed", "[PLASMA]\n", true, "0", 1, "0,34"},
      {"0,1 typed", "[PLASMA]\n", true, "0,1", 1, "0,34"},
      {"the first step", "[PLASMA]\n", false, "10", 1, "0,35"},
      {"the top of a scale to 1024", "[PLASMA]\nDAC_FOR_MAX_ARC_VOLTAGE=1024\n", false, "10000", 1023, "349,66"},
      {"the top of the usual scale", "[PLASMA]\n", false, "10000", 1023, "350,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.settings);
    TTHCStatusDlg dlg;
    board_.set_status(13, 500);
    dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
    board_.clear_calls();
    if (c.typed) {
      dlg.AdvEditTHCTarget->UserType(c.value);
      dlg.AdvEditTHCTarget->UserCommit();
    } else {
      dlg.THCTarget->UserSetPosition(std::stoi(c.value));
    }
    EXPECT_EQ(LastArgs("SetTHCTarget"), std::vector<int64_t>{c.sent});
    EXPECT_EQ(dlg.AdvEditTHCTarget->Text(), c.shown);
  }
}

TEST_F(ThcWindow, WithoutSettingsFileTheScaleIsEmptyAndNothingIsSent) {
  TTHCStatusDlg dlg;
  board_.set_parameter(72, 1);
  board_.set_status(13, 700);
  board_.set_status(9, 800);
  dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
  ui_.advance_ms(300);
  EXPECT_EQ(Count("SetTHCTarget"), 0);
  EXPECT_EQ(dlg.THCTarget->Position(), 0);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Position(), 0);
  EXPECT_EQ(dlg.AdvProgressBarTHCValue->Caption(), "0 V");
  EXPECT_EQ(dlg.LabelSourceMaxi->Caption(), "0");
  // A bar that can send nothing does not move.
  EXPECT_FALSE(dlg.THCTarget->Enabled());
  dlg.THCTarget->UserSetPosition(5000);
  EXPECT_EQ(dlg.THCTarget->Position(), 0);
  std::string value = "0";
  bool valid = false;
  dlg.AdvEditTHCTarget->OnValueValidate(*dlg.AdvEditTHCTarget, value, valid);
  EXPECT_EQ(Count("SetTHCTarget"), 0);
  EXPECT_EQ(dlg.AdvEditTHCTarget->Text().find("nan"), std::string::npos);
}

}  // namespace
}  // namespace crvn::forms
