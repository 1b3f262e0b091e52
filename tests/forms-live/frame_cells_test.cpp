// The frames' cells: the I/O frame's bit colours, changed cells, layout and
// output clicks; the status frame's bit table, inverted "Enable" and hints.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "forms/frames/frame_cells.h"

namespace crvn::forms {
namespace {

// Only bits that differ between the old and new word produce cells, at column bit + 1. From 0 to
// 0x5, bits 0 and 2 give columns 1 and 3. From 0x80000001 to 0x1, only bit 31 clears, which gives
// column 32 in the inactive output colour.
TEST(IoFrameCells, OnlyChangedBitsAreRecoloured) {
  const std::vector<CellColour> cells = ChangedIoCells(kIoInputRow, 0, 0x5);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].column, 1);
  EXPECT_EQ(cells[0].colour, kActiveInputColour);
  EXPECT_EQ(cells[1].column, 3);
  const std::vector<CellColour> off = ChangedIoCells(kIoOutputRow, 0x80000001u, 0x1);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].column, 32);
  EXPECT_EQ(off[0].row, kIoOutputRow);
  EXPECT_EQ(off[0].colour, kInactiveOutputColour);
  EXPECT_TRUE(ChangedIoCells(kIoInputRow, 0x1234, 0x1234).empty());
}

// Row 1 reads the input word and row 2 the output word, at bit column − 1. The output-row cell is
// inactive even with every input set. Row 0, column 0 and column 33 have no colour.
TEST(IoFrameCells, CellColourFollowsTheShownWords) {
  struct Row {
    int row, column;
    uint32_t inputs, outputs;
    std::optional<uint32_t> colour;
  };
  const Row rows[] = {
      {1, 1, 0x1, 0, kActiveInputColour},
      {1, 2, 0x1, 0, kInactiveInputColour},
      {1, 32, 0x80000000u, 0, kActiveInputColour},
      {2, 32, 0, 0x80000000u, kActiveOutputColour},
      {2, 1, 0xFFFFFFFFu, 0, kInactiveOutputColour},
      {0, 5, 0xFFFFFFFFu, 0xFFFFFFFFu, std::nullopt},  // header row
      {1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, std::nullopt},  // header column
      {2, 33, 0xFFFFFFFFu, 0xFFFFFFFFu, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IoCellColour(r.row, r.column, r.inputs, r.outputs), r.colour) << r.row << "," << r.column;
  }
}

// The requested state is the opposite of the output's current bit. Bit 31 is clear, so output 32
// is asked to go to 1. Bit 0 is set, so output 1 is asked to go to 0. Clicks on inputs or headers
// ask for nothing.
TEST(IoFrameCells, ClickOnAnOutputAsksForTheOppositeState) {
  std::optional<OutputToggle> t = ClickedOutput(kIoOutputRow, 32, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->output, 32);
  EXPECT_EQ(t->state, 1);
  t = ClickedOutput(kIoOutputRow, 1, 0x1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->output, 1);
  EXPECT_EQ(t->state, 0);
  EXPECT_FALSE(ClickedOutput(kIoInputRow, 5, 0));
  EXPECT_FALSE(ClickedOutput(0, 5, 0));
  EXPECT_FALSE(ClickedOutput(kIoOutputRow, 0, 0));
}

// For a width of 584: (584 − 34) / 32 = 17.19, truncated to 17.
TEST(IoFrameCells, ColumnsShareTheWidth) {
  EXPECT_EQ(LayoutIoColumns(584).bit_width, 17);
  EXPECT_EQ(LayoutIoColumns(584).header_width, 32);
  EXPECT_EQ(LayoutIoColumns(65).bit_width, 0);  // (65 - 34) / 32 truncated
  // 10 − 34 is negative and is held at 0.
  EXPECT_EQ(LayoutIoColumns(10).bit_width, 0);  // never negative
}

// Cells of kind kNone are skipped. Each of the 39 labelled cells names a different word-and-bit
// pair, and bit 16 of the status word appears nowhere.
TEST(StatusFrameCells, TableCoversEachShownBitOnce) {
  std::set<std::pair<StatusWordKind, int>> seen;
  int labels = 0;
  for (const StatusRow& row : kStatusLayout) {
    for (const StatusCell* c : {&row.left, &row.right}) {
      if (c->word == StatusWordKind::kNone) continue;
      ++labels;
      EXPECT_TRUE(seen.insert({c->word, c->bit}).second) << c->label;
    }
  }
  EXPECT_EQ(labels, 39);
  EXPECT_FALSE(seen.count({StatusWordKind::kStatus, 16}));
  EXPECT_STREQ(kStatusLayout[12].right.label, "Sens X+");
  EXPECT_EQ(kStatusLayout[21].left.bit, 17);
  EXPECT_EQ(kStatusLayout[21].left.word, StatusWordKind::kExtStatus);
}

// "Enable" reads bit 7 (0x80) inverted, so it is active while the bit is clear. Its neighbour
// reads bit 8 (0x100) the usual way.
TEST(StatusFrameCells, EnableIsRedWhenItsBitIsClear) {
  const StatusCell& enable = kStatusLayout[0].left;
  const StatusCell& locked = kStatusLayout[0].right;
  EXPECT_STREQ(enable.label, "Enable");
  EXPECT_EQ(StatusCellColour(enable, 0x00), kStatusActiveColour);
  EXPECT_EQ(StatusCellColour(enable, 0x80), kStatusInactiveColour);
  EXPECT_EQ(StatusCellColour(locked, 0x100), kStatusActiveColour);
  EXPECT_EQ(StatusCellColour(locked, 0x80), kStatusInactiveColour);
}

// Columns 0–1 give the left cell's hint and 2–3 the right's. Row 21's left cell has a label (bit
// 17 of the extended word), yet its hint is "non renseigné". Some cells give " ". Column 4 or row
// 32 gives null.
TEST(StatusFrameCells, HintsPerSide) {
  struct Row {
    int row, column;
    const char* hint;
  };
  const Row rows[] = {
      {0, 0, "B7 registre status"},         {0, 1, "B7 registre status"},
      {0, 2, "B8 registre status"},         {6, 0, "non renseigné"},
      {7, 0, "B0 registre status"},         {11, 3, "B26 registre status"},
      {16, 2, "B4 registre status étendu"}, {17, 3, " "},
      {21, 0, "non renseigné"},             {31, 0, " "},
  };
  for (const Row& r : rows) EXPECT_STREQ(StatusHint(r.row, r.column), r.hint) << r.row << "," << r.column;
  EXPECT_EQ(StatusHint(0, 4), nullptr);
  EXPECT_EQ(StatusHint(32, 0), nullptr);
}

}  // namespace
}  // namespace crvn::forms
