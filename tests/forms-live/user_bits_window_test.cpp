// The user-bit editor: its 50 ms refresh while shown, the writes of a
// double click and of the keys, and the address hint.
#include <gtest/gtest.h>

#include <array>

#include "cell_change_counter.h"
#include "fake_board_api.h"
#include "forms/user_bits/user_bits_form.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

class UserBits : public ::testing::Test {
 protected:
  UserBits() {
    board_.on_mb_control([this](int32_t kind, uint8_t* area) {
      if (kind == 1) {
        if (fail_reads_) return 0;
        for (size_t i = 0; i < area_.size(); ++i) area[i] = area_[i];
        ++reads_;
      } else if (kind == 2) {
        writes_.push_back({area[0], area[1], area[2]});
      }
      return 1;
    });
  }
  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  std::array<uint8_t, kUserBitAreaBytes> area_{};
  std::vector<std::array<uint8_t, 3>> writes_;
  int reads_ = 0;
  bool fail_reads_ = false;
};

TEST_F(UserBits, GridLayoutAndRefreshWhileShown) {
  TFormUserMBbits f;
  StringGrid* g = f.TabUserBits;
  EXPECT_EQ(g->Width(), 369);
  EXPECT_EQ(g->Height(), 194);
  EXPECT_EQ(f.ClientWidth(), 405);
  EXPECT_EQ(f.BitBtn1->Left() + f.BitBtn1->Width(), g->Left() + g->Width());
  EXPECT_EQ(g->Cell(12, 0), "408");
  EXPECT_EQ(g->Cell(1, 1), "");  // empty until the first refresh

  ui_.advance_ms(200);
  EXPECT_EQ(reads_, 0);  // hidden: no refresh
  area_[0] = 0x01;       // address 408
  f.Show();
  testing::CellChangeCounter counter;
  f.set_observer(&counter);
  ui_.advance_ms(50);
  f.set_observer(nullptr);
  EXPECT_EQ(reads_, 1);
  // The first refresh fills every bit: the view hears of it once.
  EXPECT_EQ(counter.cells, 1);
  EXPECT_EQ(g->Cell(12, 1), "1");
  EXPECT_EQ(g->Cell(12, 2), "0");
  EXPECT_EQ(g->CellStyleAt(12, 1).brush, kUserBitSetColour);
  EXPECT_EQ(g->CellStyleAt(11, 1).brush, kUserBitClearColour);

  fail_reads_ = true;
  area_[0] = 0;
  ui_.advance_ms(50);
  EXPECT_EQ(g->Cell(12, 1), "1");  // a failed read leaves the grid
  f.BitBtn1->UserClick();
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.TimerRefresh->Enabled());
}

TEST_F(UserBits, DoubleClickAndKeysWriteOneBit) {
  TFormUserMBbits f;
  StringGrid* g = f.TabUserBits;
  area_[10] = 0x04;  // column 2, row 3: address 330
  f.Show();
  ui_.advance_ms(50);
  ASSERT_EQ(g->Cell(2, 3), "1");
  g->UserDblClickCell(2, 3);
  g->UserDblClickCell(2, 0);  // a header writes nothing
  g->UserDblClickCell(0, 4);
  ASSERT_TRUE(g->SetCurrent(2, 3));
  g->UserKeyPress(U'1');
  g->UserKeyPress(U'x');
  g->UserKeyPress(U' ');
  EXPECT_EQ(writes_, (std::vector<std::array<uint8_t, 3>>{{0x01, 0x4A, 0}, {0x01, 0x4A, 1}, {0x01, 0x4A, 0}}));
  EXPECT_EQ(g->Cell(2, 3), "1");  // the cell waits for the next refresh
}

TEST_F(UserBits, AddressHintFollowsThePointerCellByCell) {
  TFormUserMBbits f;
  StringGrid* g = f.TabUserBits;
  EXPECT_EQ(f.Label20->Caption(), "Label20");
  const Rect last = g->CellRect(12, 8);
  g->UserMouseMove(0, last.left + 1, last.top + 1);
  EXPECT_EQ(g->Hint(), "Adresse = 415");
  EXPECT_EQ(f.Label20->Caption(), "Adresse = 415");
  f.Label20->SetCaption("same cell");
  g->UserMouseMove(0, last.left + 4, last.top + 4);
  EXPECT_EQ(f.Label20->Caption(), "same cell");
  const Rect header = g->CellRect(1, 0);
  g->UserMouseMove(0, header.left + 1, header.top + 1);
  EXPECT_EQ(f.Label20->Caption(), "Adresse = 319");  // the formula applies to headers too
}

}  // namespace
}  // namespace crvn::forms
