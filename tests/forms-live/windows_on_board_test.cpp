// The live windows against an emulated board through the library's own
// exports: what the board ends up holding (its state and its log of decoded
// commands), not what the window meant to send.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "forms/controls/form.h"
#include "forms/frames/frame_io_display.h"
#include "forms/support/lenient_number.h"
#include "forms/thc/thc_status_dlg.h"
#include "manual_ui.h"
#include "platform/host_folder.h"

namespace crvn::forms {
namespace {

class WindowsOnBoard : public testing::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    platform::set_host_folder_for_tests(dir_.path());
    SetDecimalSeparatorForTesting(',');
  }
  void TearDown() override {
    SetDecimalSeparatorForTesting(0);
    platform::set_host_folder_for_tests("");
    CommandTest::TearDown();
  }
  // The decoded commands the board logged that name command, once the
  // board has decoded every packet sent so far: a query's reply comes
  // after the commands before it on the same pipe.
  std::vector<std::string> logged(const std::string& command) {
    int32_t status = 0;
    EXPECT_EQ(_CRVN_GetBoardStatus(1, &status), 1);
    std::vector<std::string> out;
    for (const std::string& line : model_.log()) {
      if (line.find(command) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  testing::TempDir dir_;
  testing::ManualUi manual_;
};

// The pointer pressed on one cell of the I/O grid and released on another
// is a drag, whatever it crossed: only a press and release on one output
// switch it.
TEST_F(WindowsOnBoard, OnlyAPressAndReleaseOnOneOutputSwitchesIt) {
  Form card("TFormParamCard", "FormParamCard");
  auto* io = card.add<TFrameIODisplay>("FrameIODisplay1");
  io->LayoutColumns(584);
  StringGrid& grid = *io->IODisplay;
  struct Case {
    const char* what;
    int press_col, press_row;  // press_col -1: beside every cell
    int release_col;           // on the outputs' row
    bool switches;
  };
  const Case cases[] = {
      {"from the row header", 0, 2, 8, false},
      {"from another output", 5, 2, 8, false},
      {"from an input", 8, 1, 8, false},
      {"from the title row", 8, 0, 8, false},
      {"from beside the cells", -1, -1, 8, false},
      {"on the output itself", 8, 2, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logged("SetOutput");
    model_.clear_log();
    grid.UserPressCell(c.press_col, c.press_row);
    grid.UserClickCell(c.release_col, 2);
    EXPECT_EQ(logged("SetOutput").size(), c.switches ? 1u : 0u);
  }
  EXPECT_EQ(model_.state().outputs, 1u << 7);
  // A double click on the output: its click, then its double click.
  logged("SetOutput");
  model_.clear_log();
  io->ShowIO(0, 1u << 7);
  grid.UserPressCell(8, 2);
  grid.UserDblClickCell(8, 2);
  EXPECT_EQ(logged("SetOutput").size(), 2u);
}

// However the bar or the edit gets to a target the library does not pass
// on (0), the board gets the nearest one it does, and the edit shows the
// board's target.
TEST_F(WindowsOnBoard, TheThcWindowShowsTheTargetTheBoardHolds) {
  std::ofstream(dir_.file("CRVN2.ini")) << "[PLASMA]\n";
  struct Case {
    const char* what;
    const char* typed;  // null: the bar moved to position
    int position;
  };
  const Case cases[] = {{"Home", nullptr, 0}, {"a position below half a step", nullptr, 4}, {"0 typed", "0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_.update([](emu::BoardState& b) { b.thc_target = 1023; });  // 350 V
    TTHCStatusDlg dlg;
    dlg.Dispatch(WM_SHOWTHCSTATUS, 0, 0);
    logged("SetTHCTarget");  // what the show sent has arrived
    model_.clear_log();
    if (c.typed != nullptr) {
      dlg.AdvEditTHCTarget->UserType(c.typed);
      dlg.AdvEditTHCTarget->UserCommit();
    } else {
      dlg.THCTarget->UserSetPosition(c.position);
    }
    EXPECT_EQ(logged("SetTHCTarget").size(), 1u);
    EXPECT_EQ(model_.state().thc_target, 1u);
    EXPECT_EQ(dlg.AdvEditTHCTarget->Text(), "0,34");  // 1 of 1023 points on 0 to 350 V
  }
}

}  // namespace
}  // namespace crvn::forms
