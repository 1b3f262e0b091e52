// The status frame's grid, its colouring and its hints.
#include "forms/frames/frame_status.h"

#include "forms/frames/frame_cells.h"

namespace crvn::forms {

// Builds a 4 by 32 grid with no fixed cells; labels and colours come on the first ShowStatus.
TFrameStatus::TFrameStatus(std::string name) : Panel(std::move(name)) {
  SetBevelOuter(BevelKind::None);
  GrilleStatus = add<StringGrid>("GrilleStatus", kStatusColumns, kStatusRows);
  GrilleStatus->SetFixedCols(0);
  GrilleStatus->SetFixedRows(0);
  GrilleStatus->SetDefaultColWidth(32);
  GrilleStatus->SetDefaultRowHeight(17);
  GridOptions o = GrilleStatus->Options();
  o.scroll_h = false;
  o.scroll_v = true;
  o.editing = false;
  GrilleStatus->SetOptions(o);
  GrilleStatus->SetShowHint(true);
  GrilleStatus->SetFont(Font{"Tahoma", 8});  // 11 pixels high
  GrilleStatus->OnMouseMove = [this](Control&, uint32_t, int x, int y) { GrilleStatusMouseMove(x, y); };
  // 17 * 18 = 306 pixels shows 18 rows at the default height of 17; the vertical scroll bar
  // reaches the rest.
  SetFrameBounds(0, 0, 254, 17 * 18);
}

void TFrameStatus::SetFrameBounds(int left, int top, int width, int height) {
  SetBounds(left, top, width, height);
  GrilleStatus->SetBounds(0, 0, width, height);
}

// The column widths 17, 100, 17, 100 are also applied here, on the first ShowStatus.
void TFrameStatus::WriteLabels() {
  for (int c = 0; c < kStatusColumns; ++c) GrilleStatus->SetColWidth(c, kStatusColumnWidths[c]);
  for (int r = 0; r < kStatusLabelRows; ++r) {
    const StatusRow& row = kStatusLayout[r];
    if (row.left.label != nullptr) GrilleStatus->SetCell(1, r, row.left.label);
    if (row.right.label != nullptr) GrilleStatus->SetCell(3, r, row.right.label);
  }
  // Cleared so that later ShowStatus calls do not write the labels again.
  labels_pending_ = false;
}

// Only colour columns 0 and 2 of cells whose word is kind are painted, so kNoCell cells never
// change.
void TFrameStatus::PaintWord(StatusWordKind kind, uint32_t word) {
  for (int r = 0; r < kStatusLabelRows; ++r) {
    const StatusRow& row = kStatusLayout[r];
    if (row.left.word == kind) GrilleStatus->SetCellColor(0, r, StatusCellColour(row.left, word));
    if (row.right.word == kind) GrilleStatus->SetCellColor(2, r, StatusCellColour(row.right, word));
  }
}

void TFrameStatus::ShowStatus(uint32_t status_word, uint32_t ext_status_word) {
  if (labels_pending_) WriteLabels();
  // An empty optional compares unequal to any value, so the first call paints both words even when
  // they are 0.
  if (ShownStatusWord != status_word) {
    PaintWord(StatusWordKind::kStatus, status_word);
    ShownStatusWord = status_word;
  }
  if (ShownExtStatusWord != ext_status_word) {
    PaintWord(StatusWordKind::kExtStatus, ext_status_word);
    ShownExtStatusWord = ext_status_word;
  }
}

void TFrameStatus::GrilleStatusMouseMove(int x, int y) {
  int col = -1, row = -1;
  GrilleStatus->MouseToCell(x, y, &col, &row);
  // Moving within the same cell returns before CancelHint, so a hint already shown is not
  // cancelled.
  if (row == HintRow && col == HintCol) return;
  HintRow = row;
  HintCol = col;
  GrilleStatus->CancelHint();
  // For a position outside the 4 by 32 range, StatusHint gives nullptr and no new hint text is
  // set.
  if (const char* hint = StatusHint(row, col)) GrilleStatus->SetHint(hint);
}

}  // namespace crvn::forms
