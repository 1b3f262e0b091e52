// The string grid's cells, geometry, current cell, editing and check cells.
#include "forms/controls/string_grid.h"

#include <algorithm>

namespace crvn::forms {

namespace {
// Out-of-range cells return a reference to this, so Cell can return by reference.
const std::string kEmpty;
// ColumnComboItems returns this list for columns outside the grid.
const std::vector<std::string> kNoItems;
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

StringGrid::StringGrid(std::string name, int cols, int rows) : Control(ControlKind::StringGrid, std::move(name)) {
  // A grid always starts with at least one column and one row.
  resize(std::max(cols, 1), std::max(rows, 1));
}

StringGrid::~StringGrid() {
  // Dropping this grid's steps from the undo component keeps Undo and Redo from reaching this grid
  // after it is gone.
  if (undo_ != nullptr) undo_->forget(this);
}

void StringGrid::resize(int cols, int rows) {
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  // Cells are stored row by row, and only the block both sizes share is carried over. For example,
  // growing from 3 to 4 columns moves cell (2, 1) from index 1*3+2 = 5 to 1*4+2 = 6.
  std::vector<CellData> cells(size_t(cols) * rows);
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(cols, cols_); ++c) cells[size_t(r) * cols + c] = std::move(cells_[size_t(r) * cols_ + c]);
  }
  cells_ = std::move(cells);
  // Existing widths, heights, editors and combo lists are kept; only new columns or rows get the
  // defaults.
  col_widths_.resize(cols, default_col_width_);
  row_heights_.resize(rows, default_row_height_);
  col_editors_.resize(cols, CellEditor::Text);
  col_combo_items_.resize(cols);
  cols_ = cols;
  rows_ = rows;
  // Fixed counts shrink so at least one scrolling column and row remain, when the grid has two or
  // more.
  fixed_cols_ = std::min(fixed_cols_, std::max(cols - 1, 0));
  fixed_rows_ = std::min(fixed_rows_, std::max(rows - 1, 0));
  // The current cell, top row and left column are pulled into the scrolling area. With no columns
  // at all, the bound max(cols - 1, fixed) is 0, so the column becomes 0.
  col_ = clamp(col_, fixed_cols_, std::max(cols - 1, fixed_cols_));
  row_ = clamp(row_, fixed_rows_, std::max(rows - 1, fixed_rows_));
  top_row_ = clamp(top_row_, fixed_rows_, std::max(rows - 1, fixed_rows_));
  left_col_ = clamp(left_col_, fixed_cols_, std::max(cols - 1, fixed_cols_));
  // Every call reports a Layout change; SetColCount and SetRowCount skip resize when the count is
  // unchanged.
  changed(Change::Layout);
}

void StringGrid::SetColCount(int n) { if (n != cols_) resize(n, rows_); }
void StringGrid::SetRowCount(int n) { if (n != rows_) resize(cols_, n); }

// Another count of fixed columns or rows starts the grid again at its first
// scrolling cell: in view from the top left, and the current cell.
void StringGrid::SetFixedCols(int n) {
  // The fixed count stays below the column count, so at least one column can scroll.
  n = clamp(n, 0, std::max(cols_ - 1, 0));
  if (n == fixed_cols_) return;
  fixed_cols_ = n;
  left_col_ = col_ = n;
  // resize here re-clamps the other positions and reports the Layout change.
  resize(cols_, rows_);
}

void StringGrid::SetFixedRows(int n) {
  n = clamp(n, 0, std::max(rows_ - 1, 0));
  if (n == fixed_rows_) return;
  fixed_rows_ = n;
  top_row_ = row_ = n;
  resize(cols_, rows_);
}

void StringGrid::SetDefaultColWidth(int w) {
  default_col_width_ = w;
  // A new default overwrites every column width, including widths set one by one.
  std::fill(col_widths_.begin(), col_widths_.end(), w);
  changed(Change::Layout);
}

void StringGrid::SetDefaultRowHeight(int h) {
  default_row_height_ = h;
  std::fill(row_heights_.begin(), row_heights_.end(), h);
  changed(Change::Layout);
}

int StringGrid::ColWidth(int col) const { return col >= 0 && col < cols_ ? col_widths_[col] : 0; }
int StringGrid::RowHeight(int row) const { return row >= 0 && row < rows_ ? row_heights_[row] : 0; }

void StringGrid::SetColWidth(int col, int w) {
  if (col < 0 || col >= cols_ || col_widths_[col] == w) return;
  // A negative width is stored as 0.
  col_widths_[col] = std::max(w, 0);
  changed(Change::Layout);
}

void StringGrid::SetRowHeight(int row, int h) {
  if (row < 0 || row >= rows_ || row_heights_[row] == h) return;
  row_heights_[row] = std::max(h, 0);
  changed(Change::Layout);
}

void StringGrid::SetOptions(const GridOptions& o) {
  options_ = o;
  changed(Change::Style);
}

StringGrid::CellData* StringGrid::at(int col, int row) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return nullptr;
  // The index is row * cols_ + col, matching the row-by-row layout built in resize.
  return &cells_[size_t(row) * cols_ + col];
}

const StringGrid::CellData* StringGrid::at(int col, int row) const {
  // The const overload reuses the non-const lookup and only reads through it.
  return const_cast<StringGrid*>(this)->at(col, row);
}

const std::string& StringGrid::Cell(int col, int row) const {
  const CellData* d = at(col, row);
  return d != nullptr ? d->text : kEmpty;
}

void StringGrid::SetCell(int col, int row, const std::string& text) {
  CellData* d = at(col, row);
  // Setting the text a cell already has reports nothing.
  if (d == nullptr || d->text == text) return;
  d->text = text;
  texts_changed();
}

void StringGrid::texts_changed() {
  // Inside an update block, text changes only set a flag, so many SetCell calls give a single
  // Cells change at the end.
  if (update_depth_ > 0) {
    texts_pending_ = true;
    return;
  }
  changed(Change::Cells);
}

void StringGrid::EndUpdate() {
  // An EndUpdate without an open block is ignored. Only the outermost EndUpdate reports, and only
  // if some text changed; for example, with depth 2 the first call just lowers it to 1.
  if (update_depth_ == 0 || --update_depth_ > 0 || !texts_pending_) return;
  texts_pending_ = false;
  changed(Change::Cells);
}

std::vector<std::string> StringGrid::RowTexts(int row) const {
  std::vector<std::string> out;
  // A row outside the grid gives cols_ empty strings.
  for (int c = 0; c < cols_; ++c) out.push_back(Cell(c, row));
  return out;
}

void StringGrid::ClearCells() {
  // Only texts are cleared; check boxes and cell colours stay.
  for (CellData& d : cells_) d.text.clear();
  texts_changed();
}

void StringGrid::MoveRow(int from, int to) {
  if (from < 0 || to < 0 || from >= rows_ || to >= rows_ || from == to) return;
  // row_begin gives the position of a row's first cell in the row-by-row storage.
  auto row_begin = [this](int r) { return cells_.begin() + ptrdiff_t(r) * cols_; };
  if (from < to) {
    // Rotating moves whole rows, with their check boxes and colours. For example, rows 0..4 with
    // MoveRow(1, 3) become 0, 2, 3, 1, 4.
    std::rotate(row_begin(from), row_begin(from + 1), row_begin(to + 1));
  } else {
    // Moving upward works the same way: MoveRow(3, 1) turns 0..4 into 0, 3, 1, 2, 4.
    std::rotate(row_begin(to), row_begin(from), row_begin(from + 1));
  }
  // The row's height moves with it.
  const int h = row_heights_[from];
  row_heights_.erase(row_heights_.begin() + from);
  row_heights_.insert(row_heights_.begin() + to, h);
  // This change is reported at once, even inside an update block, since it does not go through
  // texts_changed.
  changed(Change::Cells);
  // The current cell stays on the row it was on, wherever that row went:
  // no row was left, so nothing is asked.
  int row = row_;
  // For example, with MoveRow(1, 3) a current row of 1 becomes 3, and a current row of 2 becomes
  // 1.
  if (row == from) {
    row = to;
  } else if (from < to && row > from && row <= to) {
    --row;
  } else if (from > to && row >= to && row < from) {
    ++row;
  }
  if (row != row_) {
    row_ = row;
    changed(Change::Selection);
  }
}

bool StringGrid::SetCurrent(int col, int row) {
  // Fixed cells and cells outside the grid cannot become current; no event fires then.
  if (col < fixed_cols_ || row < fixed_rows_ || col >= cols_ || row >= rows_) return false;
  // Asking for the cell already current succeeds without firing anything.
  if (col == col_ && row == row_) return true;
  bool can_select = true;
  // OnSelectCell may refuse first; OnRowChanging, given the old and new rows, is asked only when
  // the row changes.
  fire(OnSelectCell, static_cast<Control&>(*this), col, row, can_select);
  if (!can_select) return false;
  if (row != row_) {
    bool allow = true;
    fire(OnRowChanging, static_cast<Control&>(*this), row_, row, allow);
    if (!allow) return false;
  }
  // Moving the current cell drops any open edit without validating it.
  editing_ = false;
  col_ = col;
  row_ = row;
  changed(Change::Selection);
  // After the move, the grid scrolls so the new current cell is in view.
  scroll_into_view();
  return true;
}

// A positive count from the view replaces the height-based count; 0 returns to measuring.
void StringGrid::UserViewRows(int rows) { view_rows_ = std::max(rows, 0); }

int StringGrid::VisibleRowCount() const {
  // For example, with view_rows_ 10, 25 rows and top row 20, the count is min(10, 5) = 5.
  if (view_rows_ > 0) return std::min(view_rows_, std::max(rows_ - top_row_, 0));
  int h = Height();
  // Only rows that fit fully are counted. For example, with Height 100, one fixed row of 24 and a
  // grid line of 1, 75 remains, and rows of 24 fit three times.
  for (int r = 0; r < fixed_rows_; ++r) h -= row_heights_[r] + GridLineWidth();
  int n = 0;
  for (int r = top_row_; r < rows_; ++r) {
    h -= row_heights_[r] + GridLineWidth();
    if (h < 0) break;
    ++n;
  }
  return n;
}

// Columns are measured the same way from the width, with no count from the view.
int StringGrid::VisibleColCount() const {
  int w = Width();
  for (int c = 0; c < fixed_cols_; ++c) w -= col_widths_[c] + GridLineWidth();
  int n = 0;
  for (int c = left_col_; c < cols_; ++c) {
    w -= col_widths_[c] + GridLineWidth();
    if (w < 0) break;
    ++n;
  }
  return n;
}

void StringGrid::SetTopRow(int row) {
  // The last top row that still fills the view.
  int last = fixed_rows_;
  if (view_rows_ > 0) {
    // With few rows this can fall below the fixed rows; the clamp below raises it again.
    last = rows_ - view_rows_;
  } else {
    int h = Height();
    for (int r = 0; r < fixed_rows_; ++r) h -= row_heights_[r] + GridLineWidth();
    for (int r = rows_ - 1; r >= fixed_rows_; --r) {
      h -= row_heights_[r] + GridLineWidth();
      if (h < 0) break;
      last = r;
    }
  }
  // For example, with 1 fixed row, 20 rows and 5 rows in view, last is 15, so SetTopRow(30) gives
  // 15.
  row = clamp(row, fixed_rows_, std::max(last, fixed_rows_));
  if (row == top_row_) return;
  top_row_ = row;
  changed(Change::Scroll);
  // OnTopLeftChanged fires only when the top row actually moves, whether by code or by the user.
  fire(OnTopLeftChanged, static_cast<Control&>(*this));
}

void StringGrid::SetLeftCol(int col) {
  // Unlike the top row, the left column is clamped only to the last column, not to a full view.
  col = clamp(col, fixed_cols_, std::max(cols_ - 1, fixed_cols_));
  if (col == left_col_) return;
  left_col_ = col;
  changed(Change::Scroll);
  fire(OnTopLeftChanged, static_cast<Control&>(*this));
}

void StringGrid::scroll_into_view() {
  if (row_ < top_row_) {
    SetTopRow(row_);
  } else {
    // When no row fits, visible counts as 1, so the current row itself becomes the top row.
    const int visible = std::max(VisibleRowCount(), 1);
    // For example, with top row 5, 4 rows in view and current row 10, the top becomes 7, showing
    // rows 7..10.
    if (row_ >= top_row_ + visible) SetTopRow(row_ - visible + 1);
  }
  if (col_ < left_col_) {
    SetLeftCol(col_);
  } else {
    const int visible = std::max(VisibleColCount(), 1);
    if (col_ >= left_col_ + visible) SetLeftCol(col_ - visible + 1);
  }
}

Rect StringGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return {};
  // Cells scrolled off above or to the left have an empty rectangle.
  if ((col >= fixed_cols_ && col < left_col_) || (row >= fixed_rows_ && row < top_row_)) return {};
  int x = 0, y = 0;
  // x adds the fixed columns and the columns from left_col_ up to col, each with its grid line.
  // For example, with widths 64, a line of 1, 1 fixed column and left column 3, column 4 starts at
  // 65 + 65 = 130.
  for (int c = 0; c < col; ++c) {
    if (c >= fixed_cols_ && c < left_col_) continue;
    x += col_widths_[c] + GridLineWidth();
  }
  for (int r = 0; r < row; ++r) {
    if (r >= fixed_rows_ && r < top_row_) continue;
    y += row_heights_[r] + GridLineWidth();
  }
  // A cell starting beyond the right or bottom edge is empty; a partly visible cell still gets its
  // full size.
  if (x >= Width() || y >= Height()) return {};
  return {x, y, col_widths_[col], row_heights_[row]};
}

bool StringGrid::MouseToCell(int x, int y, int* col, int* row) const {
  *col = -1;
  *row = -1;
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  // find skips scrolled-off columns or rows the same way CellRect does, and counts the grid line
  // after a cell as part of that cell. For example, with widths 64 and a line of 1, x 64 is column
  // 0 and x 65 is column 1.
  auto find = [this](int pos, int fixed, int first, int count, const std::vector<int>& sizes) {
    int edge = 0;
    for (int i = 0; i < count; ++i) {
      if (i >= fixed && i < first) continue;
      edge += sizes[i] + GridLineWidth();
      if (pos < edge) return i;
    }
    return -1;
  };
  const int c = find(x, fixed_cols_, left_col_, cols_, col_widths_);
  const int r = find(y, fixed_rows_, top_row_, rows_, row_heights_);
  // col and row were already set to -1, so the caller sees -1 for both on failure.
  if (c < 0 || r < 0) return false;
  *col = c;
  *row = r;
  return true;
}

CellEditor StringGrid::ColumnEditor(int col) const {
  // A column outside the grid has no editor, so UserBeginEdit refuses it.
  return col >= 0 && col < cols_ ? col_editors_[col] : CellEditor::None;
}

void StringGrid::SetColumnEditor(int col, CellEditor editor, std::vector<std::string> combo_items) {
  if (col < 0 || col >= cols_) return;
  col_editors_[col] = editor;
  col_combo_items_[col] = std::move(combo_items);
  changed(Change::Style);
}

const std::vector<std::string>& StringGrid::ColumnComboItems(int col) const {
  return col >= 0 && col < cols_ ? col_combo_items_[col] : kNoItems;
}

CellEditor StringGrid::EditorAt(int col, int row) const {
  CellEditor e = ColumnEditor(col);
  // A check box overrides the column's editor, and OnGetEditorType has the last word.
  if (HasCheckBox(col, row)) e = CellEditor::Check;
  // The handler takes a non-const Control, hence the const_cast from this const method.
  fire(OnGetEditorType, const_cast<Control&>(static_cast<const Control&>(*this)), col, row, e);
  return e;
}

void StringGrid::AddCheckBox(int col, int row, bool checked) {
  // Adding a box again only overwrites its checked state; the text stays.
  if (CellData* d = at(col, row)) {
    d->has_check = true;
    d->checked = checked;
    changed(Change::Cells);
  }
}

void StringGrid::RemoveCheckBox(int col, int row) {
  // Removing a box leaves the stored checked flag in place, but CellChecked then reads false.
  if (CellData* d = at(col, row); d != nullptr && d->has_check) {
    d->has_check = false;
    changed(Change::Cells);
  }
}

bool StringGrid::HasCheckBox(int col, int row) const {
  const CellData* d = at(col, row);
  return d != nullptr && d->has_check;
}

bool StringGrid::CellChecked(int col, int row) const {
  const CellData* d = at(col, row);
  return d != nullptr && d->has_check && d->checked;
}

void StringGrid::SetCellChecked(int col, int row, bool checked) {
  CellData* d = at(col, row);
  // A cell without a box is ignored, so this never creates one.
  if (d == nullptr || !d->has_check || d->checked == checked) return;
  d->checked = checked;
  changed(Change::Cells);
}

void StringGrid::SetCellColor(int col, int row, Color brush, Color font_color) {
  CellData* d = at(col, row);
  if (d == nullptr || (d->brush == brush && d->font_color == font_color)) return;
  d->brush = brush;
  d->font_color = font_color;
  changed(Change::Cells);
}

CellStyle StringGrid::CellStyleAt(int col, int row) const {
  CellStyle s;
  s.font = GetFont();
  const bool fixed = col < fixed_cols_ || row < fixed_rows_;
  // Fixed cells get the button face; other cells get the control's colour, with the window colour
  // standing in for the default.
  s.brush = fixed ? kClBtnFace : (GetColor() == kClDefault ? kClWindow : GetColor());
  if (fixed && options_.fixed_bold) s.font.bold = true;
  if (const CellData* d = at(col, row)) {
    // A cell's own colours apply unless left at the default, and OnGetCellColor may still change
    // any part of the style.
    if (d->brush != kClDefault) s.brush = d->brush;
    if (d->font_color != kClDefault) s.font.color = d->font_color;
  }
  fire(OnGetCellColor, const_cast<Control&>(static_cast<const Control&>(*this)), col, row, s);
  return s;
}

std::string StringGrid::CellHint(int col, int row) const {
  // The grid's hint is the default for every cell, and the handler may replace it per cell.
  std::string hint = Hint();
  fire(OnGetCellHint, const_cast<Control&>(static_cast<const Control&>(*this)), col, row, hint);
  return hint;
}

void StringGrid::UserPressCell(int col, int row) {
  // A press only records the cell; the next UserClickCell clears the record.
  pressed_known_ = true;
  pressed_col_ = col;
  pressed_row_ = row;
}

void StringGrid::UserClickCell(int col, int row) {
  // The guard clears pressed_known_ on every exit from UserClickCell, including the early return
  // when disabled.
  struct EndPress {
    bool& known;
    ~EndPress() { known = false; }
  } end_press{pressed_known_};
  if (!Enabled()) return;
  // A click on a fixed cell leaves the current cell alone but still fires the click events.
  if (col >= fixed_cols_ && row >= fixed_rows_) SetCurrent(col, row);
  fire(OnClick, static_cast<Control&>(*this));
  fire(OnClickCell, static_cast<Control&>(*this), col, row);
  // A check box toggles only when the click left that cell current. A single click on a check cell
  // that is not yet current therefore selects it and toggles it, unless selection is refused.
  if (HasCheckBox(col, row) && col == col_ && row == row_ && options_.editing) UserToggleCheck(col, row);
}

void StringGrid::UserDblClickCell(int col, int row) {
  if (!Enabled()) return;
  // A double click runs the whole click path first, so a check cell toggles once here, then the
  // double-click events fire.
  UserClickCell(col, row);
  UserSecondClickCell(col, row);
}

void StringGrid::UserSecondClickCell(int col, int row) {
  if (!Enabled()) return;
  fire(OnDblClick, static_cast<Control&>(*this));
  fire(OnDblClickCell, static_cast<Control&>(*this), col, row);
}

bool StringGrid::UserBeginEdit(int col, int row) {
  // editing_ is cleared first, so a refused begin leaves no edit open.
  editing_ = false;
  if (!Enabled() || !options_.editing || EditorAt(col, row) == CellEditor::None) return false;
  // SetCurrent may be refused by OnSelectCell or OnRowChanging.
  if (!SetCurrent(col, row)) return false;
  bool can_edit = true;
  fire(OnCanEditCell, static_cast<Control&>(*this), col, row, can_edit);
  editing_ = can_edit;
  return can_edit;
}

bool StringGrid::UserEndEdit(const std::string& text) {
  // Without an open edit, nothing fires and the text is not applied.
  if (!editing_) return false;
  editing_ = false;
  // The cell is captured before the handlers run.
  const int col = col_, row = row_;
  std::string value = text;
  bool valid = true;
  // OnCellValidate may rewrite the value or reject it.
  fire(OnCellValidate, static_cast<Control&>(*this), col, row, value, valid);
  if (!valid) {
    changed(Change::Cells);  // the view shows the old text again
    return false;
  }
  // The old text is copied because the reference from Cell would show the new text after SetCell.
  const std::string before = Cell(col, row);
  SetCell(col, row, value);
  // Only an edit that changes the text is recorded for undo.
  if (undo_ != nullptr && before != value) undo_->record(this, col, row, before, value);
  // OnEditCellDone fires even when the text stayed the same.
  fire(OnEditCellDone, static_cast<Control&>(*this), col, row);
  return true;
}

bool StringGrid::UserEditCell(int col, int row, const std::string& text) {
  // The end runs only if the begin succeeded.
  return UserBeginEdit(col, row) && UserEndEdit(text);
}

void StringGrid::UserToggleCheck(int col, int row) {
  if (!Enabled() || !HasCheckBox(col, row)) return;
  const bool now = !CellChecked(col, row);
  SetCellChecked(col, row, now);
  // The handler receives the new state.
  fire(OnCheckBoxClick, static_cast<Control&>(*this), col, row, now);
}

void StringGrid::UserScroll(int top_row, int left_col) {
  // Each axis is clamped and reported on its own, so one scroll can fire OnTopLeftChanged twice.
  SetTopRow(top_row);
  SetLeftCol(left_col);
}

void StringGrid::UserMoveRow(int from, int to) {
  // The user cannot move fixed rows, or move rows at all without row_moving; MoveRow itself
  // accepts any rows.
  if (!options_.row_moving || from < fixed_rows_ || to < fixed_rows_ || from >= rows_ || to >= rows_ || from == to)
    return;
  bool allow = true;
  fire(OnRowMoving, static_cast<Control&>(*this), from, to, allow);
  if (!allow) return;
  MoveRow(from, to);
  // OnRowMoved receives the indexes as given, from before the move.
  fire(OnRowMoved, static_cast<Control&>(*this), from, to);
}

void StringGrid::UserResizeColumn(int col, int width) {
  if (options_.col_sizing) SetColWidth(col, width);
}

uint16_t StringGrid::keydown_default(uint16_t key, uint32_t shift) {
  // Ctrl+Z and Ctrl+Y are taken only when an undo component is attached; otherwise they fall
  // through and are returned unhandled.
  if ((shift & kCtrl) != 0 && undo_ != nullptr && (key == 'Z' || key == 'Y')) {
    if (key == 'Z') undo_->Undo(); else undo_->Redo();
    return 0;
  }
  // A page is the number of rows in view, at least 1.
  const int page = std::max(VisibleRowCount(), 1);
  switch (key) {
    // A step past an edge is refused by SetCurrent, yet the key still counts as handled.
    case kVkUp: SetCurrent(col_, row_ - 1); break;
    case kVkDown: SetCurrent(col_, row_ + 1); break;
    case kVkLeft: SetCurrent(col_ - 1, row_); break;
    case kVkRight: SetCurrent(col_ + 1, row_); break;
    // For example, a page of 5 takes row 12 to row 7, and takes row 3 to the first scrolling row 1
    // when there is 1 fixed row.
    case kVkPrior: SetCurrent(col_, std::max(row_ - page, fixed_rows_)); break;
    case kVkNext: SetCurrent(col_, std::min(row_ + page, rows_ - 1)); break;
    case kVkHome: SetCurrent(fixed_cols_, row_); break;
    case kVkEnd: SetCurrent(cols_ - 1, row_); break;
    case kVkTab: {
      // Tab moves the current cell only when the tabs option is on and neither Ctrl nor Alt is
      // held; otherwise the key is returned.
      if (!options_.tabs || (shift & (kCtrl | kAlt)) != 0) return key;
      int col = col_, row = row_;
      // Forward past the last column wraps to the first scrolling column of the next row, and from
      // the last row back to the first scrolling row. For example, with 5 columns and 1 fixed, (4,
      // 2) goes to (1, 3).
      if ((shift & kShift) == 0 && ++col >= cols_) {
        col = fixed_cols_;
        row = row + 1 < rows_ ? row + 1 : fixed_rows_;
      } else if ((shift & kShift) != 0 && --col < fixed_cols_) {
        col = cols_ - 1;
        row = row > fixed_rows_ ? row - 1 : rows_ - 1;
      }
      SetCurrent(col, row);
      break;
    }
    case kVkSpace:
      // Space toggles the current check cell, as a click on it does.
      if (!HasCheckBox(col_, row_) || !options_.editing) return key;
      UserToggleCheck(col_, row_);
      break;
    default: return key;
  }
  // Returning 0 marks the key as handled; any other key is returned as it came.
  return 0;
}

// The undo component never shows; it only holds steps.
GridUndoRedo::GridUndoRedo(std::string name) : Control(ControlKind::UndoRedo, std::move(name)) { SetVisible(false); }

void GridUndoRedo::SetMaxLevel(int m) {
  max_level_ = std::max(m, 1);
  // Shrinking drops the oldest steps, lowering done_ once for each. For example, 5 steps with 3
  // done and a new maximum of 2 keep the last 2 steps with 0 done.
  while (int(steps_.size()) > max_level_) {
    steps_.erase(steps_.begin());
    if (done_ > 0) --done_;
  }
}

void GridUndoRedo::record(StringGrid* grid, int col, int row, const std::string& before, const std::string& after) {
  // Steps past done_ are the ones undone, and a new edit discards them.
  steps_.resize(done_);  // a new edit drops what was undone
  steps_.push_back(Step{grid, col, row, before, after});
  // Over the limit, the oldest step is dropped, and every remaining step counts as done.
  if (int(steps_.size()) > max_level_) steps_.erase(steps_.begin());
  done_ = int(steps_.size());
}

void GridUndoRedo::Undo() {
  if (!CanUndo()) return;
  // done_ counts the applied steps, so Undo restores the "before" text of step done_ - 1. SetCell
  // is called directly, so no validation runs and nothing is recorded again.
  const Step& s = steps_[--done_];
  s.grid->SetCell(s.col, s.row, s.before);
}

void GridUndoRedo::Redo() {
  if (!CanRedo()) return;
  // Redo reapplies the step at done_, the first one undone.
  const Step& s = steps_[done_++];
  s.grid->SetCell(s.col, s.row, s.after);
}

void GridUndoRedo::Clear() {
  steps_.clear();
  done_ = 0;
}

void GridUndoRedo::forget(StringGrid* grid) {
  int kept_done = 0;
  std::vector<Step> kept;
  // The grid's steps are removed, keeping the order of the rest. done_ becomes the number of
  // survivors that were already done. For example, A(g) B(h) C(g) with 2 done, forgetting g,
  // leaves [B] with 1 done.
  for (int i = 0; i < int(steps_.size()); ++i) {
    if (steps_[i].grid == grid) continue;
    if (i < done_) ++kept_done;
    kept.push_back(steps_[i]);
  }
  steps_ = std::move(kept);
  done_ = kept_done;
}

}  // namespace crvn::forms
