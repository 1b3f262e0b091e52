// The string grid (geometry, current cell with its veto, editing with undo
// and redo shared by two grids, check cells, row moves, colours) and the
// code memo (tokeniser hook across lines, completions, undo).
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "forms/controls/form.h"
#include "forms/controls/memo.h"
#include "forms/controls/string_grid.h"
#include "manual_ui.h"

namespace crvn::forms {
namespace {

using testing::ManualUi;

// A grid of 3 columns (widths 30, 50, 70) and 10 rows of 20 pixels with
// one fixed row and column, 100 pixels high: 3 data rows fully in view.
struct GridFixture {
  ManualUi ui;
  Form form{"TGridForm", "GridForm"};
  StringGrid* grid = form.add<StringGrid>("Grid", 3, 10);
  GridFixture() {
    grid->SetBounds(0, 0, 160, 100);
    grid->SetDefaultRowHeight(20);
    grid->SetColWidth(0, 30);
    grid->SetColWidth(1, 50);
    grid->SetColWidth(2, 70);
    grid->Options().editing = true;
  }
};

TEST(StringGrid, MouseToCellAndRowsInViewFollowTheScrolling) {
  GridFixture g;
  EXPECT_EQ(g.grid->VisibleRowCount(), 3);  // 21 + 3 x 21 = 84; a fourth would end at 105
  struct Case {
    int top_row, x, y, col, row;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0},     {1, 30, 0, 0, 0},    {1, 31, 0, 1, 0},    {1, 31, 21, 1, 1},
      {1, 82, 62, 2, 2},   {1, 82, 84, 2, 4},   {5, 82, 21, 2, 5},   {5, 10, 10, 0, 0},
      {7, 10, 22, 0, 7},   {1, 159, 99, -1, -1},  // past the last column's edge (30+50+70+3=153)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "top " << c.top_row << " at " << c.x << "," << c.y);
    g.grid->SetTopRow(c.top_row);
    int col = 99, row = 99;
    EXPECT_EQ(g.grid->MouseToCell(c.x, c.y, &col, &row), c.col >= 0);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
  g.grid->SetTopRow(100);
  EXPECT_EQ(g.grid->TopRow(), 7);  // the last top row that fills the view: 7, 8, 9
  EXPECT_TRUE(g.grid->SetCurrent(1, 2));
  EXPECT_EQ(g.grid->TopRow(), 2);  // the current row scrolls into view
}

// A grid made with no fixed row or column starts at its first cell, in
// view and current (a status grid shows its first row).
TEST(StringGrid, OtherFixedCountsStartAtTheFirstScrollingCell) {
  const struct {
    int fixed_cols, fixed_rows;
  } cases[] = {{0, 0}, {1, 0}, {0, 2}, {2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fixed_cols << "x" << c.fixed_rows);
    StringGrid g("GrilleStatus", 4, 32);
    g.SetFixedCols(c.fixed_cols);
    g.SetFixedRows(c.fixed_rows);
    EXPECT_EQ(g.TopRow(), c.fixed_rows);
    EXPECT_EQ(g.Row(), c.fixed_rows);
    EXPECT_EQ(g.LeftCol(), c.fixed_cols);
    EXPECT_EQ(g.Col(), c.fixed_cols);
  }
}

TEST(StringGrid, TheRowChangeCanBeRefusedInCodeAsByTheUser) {
  GridFixture g;
  std::vector<std::string> asked;
  g.grid->OnRowChanging = [&](Control&, int from, int to, bool& allow) {
    asked.push_back(std::to_string(from) + ">" + std::to_string(to));
    allow = to != 3;
  };
  EXPECT_TRUE(g.grid->SetCurrent(2, 1));  // same row: not asked
  EXPECT_TRUE(g.grid->SetRow(2));
  EXPECT_FALSE(g.grid->SetRow(3));
  g.grid->UserClickCell(1, 3);
  EXPECT_EQ(g.grid->Row(), 2);
  uint16_t left = g.grid->UserKeyDown(kVkDown, 0);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(g.grid->Row(), 2);
  EXPECT_FALSE(g.grid->SetCurrent(0, 2));  // fixed cells never become current
  EXPECT_EQ(asked, (std::vector<std::string>{"1>2", "2>3", "2>3", "2>3"}));
}

TEST(StringGrid, EditsGoThroughValidationAndUndoAcrossGrids) {
  GridFixture g;
  auto second = std::make_unique<StringGrid>("Second", 2, 3);
  second->Options().editing = true;
  GridUndoRedo undo("Undo");
  undo.SetMaxLevel(2);
  g.grid->SetUndoRedo(&undo);
  second->SetUndoRedo(&undo);
  std::vector<std::string> done;
  g.grid->OnCellValidate = [](Control&, int, int, std::string& value, bool& valid) {
    valid = value != "bad";
    if (value == "trim ") value = "trim";
  };
  g.grid->OnEditCellDone = [&](Control&, int c, int r) { done.push_back(g.grid->Cell(c, r)); };

  EXPECT_TRUE(g.grid->UserEditCell(1, 1, "one"));
  EXPECT_FALSE(g.grid->UserEditCell(1, 1, "bad"));
  EXPECT_TRUE(g.grid->UserEditCell(2, 1, "trim "));
  EXPECT_TRUE(second->UserEditCell(1, 1, "other"));
  EXPECT_EQ(g.grid->Cell(1, 1), "one");
  EXPECT_EQ(g.grid->Cell(2, 1), "trim");
  EXPECT_EQ(done, (std::vector<std::string>{"one", "trim"}));

  // Two levels kept: the last two edits undo (the newest first), the first stays.
  undo.Undo();
  EXPECT_EQ(second->Cell(1, 1), "");
  g.grid->UserKeyDown('Z', kCtrl);
  EXPECT_EQ(g.grid->Cell(2, 1), "");
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(g.grid->Cell(1, 1), "one");
  undo.Redo();
  EXPECT_EQ(g.grid->Cell(2, 1), "trim");

  // A grid that goes takes its steps with it.
  second.reset();
  undo.Redo();
  EXPECT_FALSE(undo.CanRedo());

  g.grid->OnCanEditCell = [](Control&, int c, int, bool& can) { can = c != 2; };
  EXPECT_FALSE(g.grid->UserBeginEdit(2, 2));
  g.grid->SetColumnEditor(1, CellEditor::None);
  EXPECT_FALSE(g.grid->UserBeginEdit(1, 2));
  g.grid->SetUndoRedo(nullptr);  // the undo component goes first
}

TEST(StringGrid, CheckCellsRowMovesAndColours) {
  GridFixture g;
  g.grid->AddCheckBox(2, 1, false);
  std::vector<bool> clicks;
  g.grid->OnCheckBoxClick = [&](Control&, int, int, bool checked) { clicks.push_back(checked); };
  g.grid->UserClickCell(2, 1);  // becomes current and toggles
  g.grid->UserToggleCheck(2, 1);
  EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
  EXPECT_EQ(g.grid->EditorAt(2, 1), CellEditor::Check);

  for (int r = 1; r < 5; ++r) g.grid->SetCell(1, r, "r" + std::to_string(r));
  g.grid->Options().row_moving = true;
  g.grid->UserMoveRow(1, 3);
  EXPECT_EQ(g.grid->RowTexts(3)[1], "r1");
  EXPECT_EQ(g.grid->RowTexts(1)[1], "r2");
  g.grid->UserMoveRow(3, 1);
  EXPECT_EQ(g.grid->RowTexts(1)[1], "r1");
  EXPECT_TRUE(g.grid->HasCheckBox(2, 1));  // the check moved with its row and back
  // The current cell stays on its row's texts: moved with it, or shifted
  // by one when the row moved past it, else where it was.
  struct Move {
    int from, to, current, after;
  };
  for (const Move& m : {Move{4, 1, 4, 1}, Move{4, 1, 2, 3}, Move{1, 4, 2, 1}, Move{1, 3, 4, 4}, Move{1, 4, 1, 4}}) {
    ASSERT_TRUE(g.grid->SetCurrent(1, m.current));
    const std::string text = g.grid->Cell(1, m.current);
    g.grid->UserMoveRow(m.from, m.to);
    EXPECT_EQ(g.grid->Row(), m.after) << m.from << "->" << m.to << " at " << m.current;
    EXPECT_EQ(g.grid->Cell(1, g.grid->Row()), text);
  }
  for (int r = 1; r < 5; ++r) g.grid->SetCell(1, r, "r" + std::to_string(r));

  g.grid->Options().fixed_bold = true;
  g.grid->SetCellColor(1, 2, kClYellow);
  g.grid->OnGetCellColor = [](Control&, int c, int r, CellStyle& s) {
    if (c == 1 && r == 3) s.brush = kClRed;
  };
  EXPECT_EQ(g.grid->CellStyleAt(1, 2).brush, kClYellow);
  EXPECT_EQ(g.grid->CellStyleAt(1, 3).brush, kClRed);
  EXPECT_EQ(g.grid->CellStyleAt(1, 4).brush, kClWindow);
  EXPECT_TRUE(g.grid->CellStyleAt(0, 4).font.bold);
  EXPECT_EQ(g.grid->CellStyleAt(0, 4).brush, kClBtnFace);

  // Shrinking keeps what is inside, growing adds empty cells.
  g.grid->SetRowCount(3);
  g.grid->SetRowCount(6);
  EXPECT_EQ(g.grid->Cell(1, 2), "r2");
  EXPECT_EQ(g.grid->Cell(1, 4), "");
  EXPECT_EQ(g.grid->Cell(7, 7), "");
}

TEST(CodeMemo, TheTokeniserCarriesItsStateFromLineToLine) {
  ManualUi ui;
  Form f("TEditor", "Editor");
  auto* memo = f.add<CodeMemo>("Code");
  // '{' opens a comment that '}' closes, possibly on a later line.
  memo->SetTokenizer([](const std::string& line, int& state) {
    std::vector<Token> out;
    int start = 0;
    for (int i = 0; i < int(line.size()); ++i) {
      if (state == 0 && line[i] == '{') {
        state = 1;
        start = i;
      } else if (state == 1 && line[i] == '}') {
        state = 0;
        out.push_back({start, i - start + 1, TokenKind::Comment});
      }
    }
    if (state == 1) out.push_back({start, int(line.size()) - start, TokenKind::Comment});
    return out;
  });
  memo->SetText("a {b\nc\nd} e");
  ASSERT_EQ(memo->Lines().size(), 3u);
  EXPECT_EQ(memo->LineTokens(0).at(0).start, 2);
  EXPECT_EQ(memo->LineTokens(1).at(0).length, 1);
  EXPECT_EQ(memo->LineTokens(2).at(0).length, 2);

  memo->SetTemplates({{"GetEEData8", "GetEEData8(|)", ""}, {"GetMBBit", "GetMBBit(|)", ""}, {"Print", "", ""}});
  EXPECT_EQ(memo->CompletionsFor("get").size(), 2u);
  memo->SetParameterHints({{"GetMBBit", "GetMBBit(NoBit)"}});
  EXPECT_EQ(memo->ParameterHintFor("getmbbit"), "GetMBBit(NoBit)");

  // The user's changes undo one by one; a text set in code starts afresh.
  memo->SetCaret(2, 100);
  memo->UserKeyPress(U'!');
  memo->UserKeyPress(U'\r');
  memo->UserInsert("x\ny");
  EXPECT_EQ(memo->Text(), "a {b\nc\nd} e!\nx\ny");
  EXPECT_EQ(memo->CaretLine(), 4);
  memo->Undo();
  memo->Undo();
  EXPECT_EQ(memo->Text(), "a {b\nc\nd} e!");
  memo->Redo();
  EXPECT_EQ(memo->Text(), "a {b\nc\nd} e!\n");
  memo->SetText("new");
  EXPECT_FALSE(memo->CanUndo());
}

// The memo's selection under the user's keys: what a key does over a
// selection spanning lines, across the line breaks at its ends, and the
// text and selection undo brings back.
TEST(CodeMemo, KeysReplaceTheSelectionAndUndoBringsItBack) {
  ManualUi ui;
  Form f("TEditor", "Editor");
  auto* memo = f.add<CodeMemo>("Code");
  struct Case {
    const char* what;
    TextSel sel;
    std::function<void()> user;
    const char* expected;
    TextPos caret;
  };
  const Case cases[] = {
      {"a character over two lines", {{0, 2}, {1, 1}}, [&] { memo->UserKeyPress(U'Z'); }, "abZwo\nthree", {0, 3}},
      {"Return over a part, backwards", {{1, 2}, {1, 0}}, [&] { memo->UserKeyPress(U'\r'); }, "abc\n\no\nthree", {2, 0}},
      {"backspace at a line start joins", {{1, 0}, {1, 0}}, [&] { memo->UserKeyPress(8); }, "abctwo\nthree", {0, 3}},
      {"backspace at the very start", {{0, 0}, {0, 0}}, [&] { memo->UserKeyPress(8); }, "abc\ntwo\nthree", {0, 0}},
      {"delete at a line end joins", {{0, 3}, {0, 3}}, [&] { memo->UserKeyDown(kVkDelete, 0); }, "abctwo\nthree", {0, 3}},
      {"delete at the very end", {{2, 5}, {2, 5}}, [&] { memo->UserKeyDown(kVkDelete, 0); }, "abc\ntwo\nthree", {2, 5}},
      {"delete over everything", {{0, 0}, {2, 5}}, [&] { memo->UserKeyDown(kVkDelete, 0); }, "", {0, 0}},
      {"a paste over a part", {{0, 1}, {2, 2}}, [&] { memo->UserInsert("1\n2\n"); }, "a1\n2\nree", {2, 0}},
      {"Ctrl+Z undoes a replacement", {{0, 0}, {2, 5}}, [&] {
         memo->UserKeyPress(U'x');
         memo->UserKeyDown('Z', kCtrl);
       }, "abc\ntwo\nthree", {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo->SetText("abc\ntwo\nthree");
    memo->SetSel(c.sel);
    c.user();
    EXPECT_EQ(memo->Text(), c.expected);
    EXPECT_EQ(memo->Sel().caret, c.caret);
  }
  memo->SetText("abc\ntwo\nthree");
  memo->SelectAll();
  EXPECT_EQ(memo->SelText(), "abc\ntwo\nthree");
  memo->UserKeyPress(U'x');
  memo->Undo();  // the selection comes back with the text
  EXPECT_EQ(memo->Sel(), (TextSel{{0, 0}, {2, 5}}));
  memo->Redo();
  EXPECT_EQ(memo->Text(), "x");
  EXPECT_TRUE(memo->Sel().Empty());
}

}  // namespace
}  // namespace crvn::forms
