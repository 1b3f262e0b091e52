// TFormUserMBbits: its components, its grid layout and its handlers.
#include "forms/user_bits/user_bits_form.h"

#include "forms/board_api.h"

namespace crvn::forms {

namespace {

constexpr int kGridLeft = 8;
constexpr int kGridTop = 8;
constexpr int kCellWidth = 28;
constexpr int kCellHeight = 21;

}  // namespace

TFormUserMBbits::TFormUserMBbits() : Form("TFormUserMBbits", "FormUserMBbits") {
  SetCaption("Bits Modbus Utilisateur");
  SetBounds(0, 0, 549, 249);
  SetFont(Font{"Tahoma", 8});

  TabUserBits = add<StringGrid>("TabUserBits", kUserBitColumns, kUserBitRows);
  TabUserBits->SetFixedCols(1);
  TabUserBits->SetFixedRows(1);
  GridOptions o = TabUserBits->Options();
  o.lines = true;
  o.draw_focus = true;
  o.col_sizing = true;
  o.scroll_h = o.scroll_v = false;
  o.editing = false;
  o.fixed_bold = true;
  TabUserBits->SetOptions(o);
  TabUserBits->SetShowHint(true);
  TabUserBits->SetDefaultColWidth(kCellWidth);
  TabUserBits->SetDefaultRowHeight(kCellHeight);
  for (int c = 0; c < kUserBitColumns; ++c) {
    for (int r = 0; r < kUserBitRows; ++r) {
      if (std::optional<std::string> h = UserBitHeaderText(c, r)) TabUserBits->SetCell(c, r, *h);
    }
  }
  // Sizes are read back from the grid; with 28 by 21 cells this gives 28 x 13 + 5 = 369 wide and
  // 21 x 9 + 5 = 194 high, room for every cell without scroll bars.
  const int grid_width = TabUserBits->ColWidth(0) * kUserBitColumns + 5;
  const int grid_height = TabUserBits->RowHeight(0) * kUserBitRows + 5;
  TabUserBits->SetBounds(kGridLeft, kGridTop, grid_width, grid_height);

  TimerRefresh = add<Timer>("TimerRefresh", 50, false);
  BitBtn1 = add<Button>("BitBtn1", "Fermer");
  BitBtn1->SetGlyph(ButtonGlyph::Close);
  // Aligns the button's right edge with the grid's right edge, just below it: left 8 + 369 - 75 =
  // 302, top 8 + 194 + 8 = 210.
  BitBtn1->SetBounds(kGridLeft + grid_width - 75, kGridTop + grid_height + 8, 75, 25);
  Label20 = add<Label>("Label20", "Label20");
  Label20->SetBounds(8, 220, 120, 13);
  // Width 2 x 8 + 369 + 20 = 405; the height is kept as it is.
  SetClientSize(2 * kGridLeft + grid_width + 20, ClientHeight());

  // Polling runs only while the window is shown; the timer handler checks Visible as well.
  OnShow = [this](Control&) { TimerRefresh->SetEnabled(true); };
  OnHide = [this](Control&) { TimerRefresh->SetEnabled(false); };
  // Closing only hides the window, so the same instance can be shown again later.
  OnClose = [](Control&, CloseAction& action) { action = CloseAction::Hide; };
  BitBtn1->OnClick = [this](Control&) { Close(); };
  TimerRefresh->OnTimer = [this](Control&) { TimerRefreshTimer(); };
  TabUserBits->OnGetCellColor = [this](Control&, int col, int row, CellStyle& style) {
    if (!IsUserBitCell(col, row)) return;
    // Any text other than "1" gets the clear colour, including the empty cells before the first
    // successful read.
    style.brush = TabUserBits->Cell(col, row) == "1" ? kUserBitSetColour : kUserBitClearColour;
  };
  TabUserBits->OnDblClickCell = [this](Control&, int col, int row) { TabUserBitsDblClickCell(col, row); };
  TabUserBits->OnKeyPress = [this](Control&, char32_t& key) { TabUserBitsKeyPress(key); };
  TabUserBits->OnMouseMove = [this](Control&, uint32_t, int x, int y) { TabUserBitsMouseMove(x, y); };
}

void TFormUserMBbits::TimerRefreshTimer() {
  if (!Visible()) return;
  // A kind-1 read fills MBArea; any result other than 1 leaves every cell as it was.
  if (board().MBControl(1, MBArea.data()) != 1) return;
  // The view is told once per refresh, not once per changed bit: the first
  // refresh changes every cell, and redrawing the whole grid for each of
  // them kept the window's thread busy for seconds.
  TabUserBits->BeginUpdate();
  for (int c = 1; c < kUserBitColumns; ++c) {
    for (int r = 1; r < kUserBitRows; ++r) {
      const char* text = UserBitText(MBArea, c, r);
      // Only cells whose text differs are written, so unchanged bits cause no change to the grid.
      if (TabUserBits->Cell(c, r) != text) TabUserBits->SetCell(c, r, text);
    }
  }
  TabUserBits->EndUpdate();
}

void TFormUserMBbits::WriteBit(int col, int row, std::optional<uint8_t> value) {
  if (!IsUserBitCell(col, row) || !value) return;
  std::array<uint8_t, kUserBitAreaBytes> request = BitWriteRequest(UserBitAddress(col, row), *value);
  // The cell's text is not set here and the write's result is ignored; the cell shows the new
  // value only after a later refresh reads it back.
  board().MBControl(2, request.data());
}

void TFormUserMBbits::TabUserBitsDblClickCell(int col, int row) {
  if (!IsUserBitCell(col, row)) return;
  WriteBit(col, row, ToggledValue(TabUserBits->Cell(col, row)));
}

void TFormUserMBbits::TabUserBitsKeyPress(char32_t& key) {
  // Characters above 0x7F are skipped, so the narrowing to char below cannot turn them into '0',
  // '1' or space.
  if (key > 0x7F) return;
  // Keys act on the grid's selected cell, not on the cell under the pointer.
  const int col = TabUserBits->Col(), row = TabUserBits->Row();
  if (!IsUserBitCell(col, row)) return;
  WriteBit(col, row, KeyValue(static_cast<char>(key), TabUserBits->Cell(col, row)));
}

void TFormUserMBbits::TabUserBitsMouseMove(int x, int y) {
  int col = -1, row = -1;
  if (!TabUserBits->MouseToCell(x, y, &col, &row)) return;  // between or beyond the cells
  // Moving inside the same cell keeps the current hint rather than resetting it on every move.
  if (col == hint_col_ && row == hint_row_) return;
  hint_col_ = col;
  hint_row_ = row;
  TabUserBits->CancelHint();
  // Header cells get an address too, from the same formula; for example, the corner shows 311.
  const std::string text = "Adresse = " + std::to_string(UserBitAddress(col, row));
  TabUserBits->SetHint(text);
  Label20->SetCaption(text);
}

}  // namespace crvn::forms
