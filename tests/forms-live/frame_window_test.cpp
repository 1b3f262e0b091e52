// The parameter card's two frames as controls: recolouring, clicks on
// outputs through the board table, the status word's first paint and the
// hints under the pointer.
#include <gtest/gtest.h>

#include "fake_board_api.h"
#include "forms/controls/form.h"
#include "forms/frames/frame_cells.h"
#include "forms/frames/frame_io_display.h"
#include "forms/frames/frame_status.h"
#include "cell_change_counter.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

using testing::CellChangeCounter;

class Frames : public ::testing::Test {
 protected:
  Frames() : card_("TFormParamCard", "FormParamCard") {
    io_ = card_.add<TFrameIODisplay>("FrameIODisplay1");
    io_->LayoutColumns(584);
    status_ = card_.add<TFrameStatus>("FrameStatus1");
    status_->SetFrameBounds(8, 80, 254, 300);
  }
  Color Brush(StringGrid* g, int col, int row) { return g->CellStyleAt(col, row).brush; }

  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  Form card_;
  TFrameIODisplay* io_;
  TFrameStatus* status_;
};

TEST_F(Frames, IoFrameRecoloursOnlyChangedBits) {
  EXPECT_EQ(io_->IODisplay->ColWidth(1), 17);
  EXPECT_EQ(io_->IODisplay->Cell(32, 0), "32");
  EXPECT_EQ(io_->IODisplay->Cell(0, 1), "Entrées");
  EXPECT_EQ(io_->Width(), 584);
  CellChangeCounter counter;
  card_.set_observer(&counter);
  io_->ShowIO(0x5, 0);
  EXPECT_EQ(counter.cells, 2);
  EXPECT_EQ(Brush(io_->IODisplay, 1, 1), kActiveInputColour);
  EXPECT_EQ(Brush(io_->IODisplay, 2, 1), kInactiveInputColour);
  EXPECT_EQ(Brush(io_->IODisplay, 3, 1), kActiveInputColour);
  io_->ShowIO(0x5, 0);
  EXPECT_EQ(counter.cells, 2);  // nothing changed, nothing touched
  io_->ShowIO(0x5, 0x80000000u);
  EXPECT_EQ(counter.cells, 3);
  EXPECT_EQ(Brush(io_->IODisplay, 32, 2), kActiveOutputColour);
  card_.set_observer(nullptr);
}

TEST_F(Frames, ClickingAnOutputSwitchesItThroughTheBoard) {
  io_->IODisplay->UserClickCell(32, 2);
  io_->IODisplay->UserClickCell(5, 1);  // an input: nothing
  io_->IODisplay->UserClickCell(0, 2);  // the row header: nothing
  ASSERT_EQ(board_.count("SetOutput"), 1);
  EXPECT_EQ(board_.calls()[0].args, (std::vector<int64_t>{32, 1}));
  io_->ShowIO(0, 0x80000000u);
  board_.clear_calls();
  io_->IODisplay->UserDblClickCell(32, 2);  // a double click sends the new state twice
  ASSERT_EQ(board_.count("SetOutput"), 2);
  EXPECT_EQ(board_.calls()[1].args, (std::vector<int64_t>{32, 0}));
}

TEST_F(Frames, StatusFramePaintsItsFirstWordsWhateverTheirValue) {
  StringGrid* g = status_->GrilleStatus;
  status_->ShowStatus(0, 0x20000);
  EXPECT_EQ(g->Cell(1, 0), "Enable");
  EXPECT_EQ(g->Cell(1, 21), "User Prm changed");
  EXPECT_EQ(g->Cell(3, 17), "");
  EXPECT_EQ(g->ColWidth(1), 100);
  EXPECT_EQ(Brush(g, 0, 0), kStatusActiveColour);    // "Enable" red with bit 7 clear
  EXPECT_EQ(Brush(g, 2, 0), kStatusInactiveColour);  // a first status word of 0 is painted
  EXPECT_EQ(Brush(g, 0, 21), kStatusActiveColour);   // "User Prm changed"
  EXPECT_EQ(Brush(g, 2, 12), kStatusInactiveColour); // "Sens X+"
  status_->ShowStatus(0x80, 0x20000);
  EXPECT_EQ(Brush(g, 0, 0), kStatusInactiveColour);
  status_->ShowStatus(0x00, 0x20000);
  EXPECT_EQ(Brush(g, 0, 0), kStatusActiveColour);
}

TEST_F(Frames, StatusHintChangesOnlyWhenThePointerEntersAnotherCell) {
  StringGrid* g = status_->GrilleStatus;
  const Rect left = g->CellRect(1, 3), right = g->CellRect(2, 3);
  g->UserMouseMove(0, left.left + 2, left.top + 2);
  EXPECT_EQ(g->Hint(), "B19 registre status");
  g->SetHint("touched");
  g->UserMouseMove(0, left.left + 5, left.top + 3);  // same cell
  EXPECT_EQ(g->Hint(), "touched");
  g->UserMouseMove(0, right.left + 2, right.top + 2);
  EXPECT_EQ(g->Hint(), "B20 registre status");
}

}  // namespace
}  // namespace crvn::forms
