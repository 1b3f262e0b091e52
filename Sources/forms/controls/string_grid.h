// The string grid: a table of text cells with fixed (title) rows and
// columns, column widths and row heights, a current cell, scrolling, cell
// editors chosen per column, check cells, cell colours and hints, row
// moves, and undo/redo of the user's edits through a shared GridUndoRedo.
// Cells are addressed (column, row) everywhere, 0-based, fixed ones
// included. Changing the current cell, in code as by the user, asks
// OnSelectCell (and OnRowChanging when the row changes), which may refuse.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/basic_controls.h"
#include "forms/controls/control.h"

namespace crvn::forms {

class StringGrid;

// How a cell is edited (a column's editor, or a cell's by OnGetEditorType).
enum class CellEditor { None, Text, Number, Float, Combo, Check, Spin };

// How one cell is drawn: background, font, alignment.
struct CellStyle {
  Color brush = kClWindow;
  Font font;
  TextAlign align = TextAlign::Left;
};

struct GridOptions {
  bool editing = false;        // cells may be edited
  bool row_select = false;     // the whole current row is selected
  bool range_select = false;   // ranges of cells may be selected
  bool col_sizing = false;     // the user may resize columns
  bool row_moving = false;     // the user may drag rows
  bool tabs = false;           // Tab and Shift+Tab move between cells
  bool lines = true;           // grid lines drawn
  bool draw_focus = true;      // the focused cell is framed
  bool scroll_h = true, scroll_v = true;
  bool fixed_bold = false;     // fixed cells in bold
};

// Undo/redo of cell edits, shared by any number of grids: each user edit is
// one level; at most MaxLevel levels are kept.
class GridUndoRedo : public Control {
 public:
  explicit GridUndoRedo(std::string name);
  int MaxLevel() const { return max_level_; }
  void SetMaxLevel(int m);
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < int(steps_.size()); }
  // Puts the text the last edit replaced back (or the undone one again).
  void Undo();
  void Redo();
  void Clear();
  // Records an edit of grid's cell from before to after (the grids call it).
  void record(StringGrid* grid, int col, int row, const std::string& before, const std::string& after);
  // Drops the steps of a grid that goes.
  void forget(StringGrid* grid);

 private:
  struct Step {
    StringGrid* grid;
    int col, row;
    std::string before, after;
  };
  std::vector<Step> steps_;
  int done_ = 0;
  int max_level_ = 10;
};

class StringGrid : public Control {
 public:
  explicit StringGrid(std::string name, int cols = 5, int rows = 5);
  ~StringGrid() override;

  // ---- size and geometry ----
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // Cells inside the new size keep their texts.
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedCols() const { return fixed_cols_; }
  int FixedRows() const { return fixed_rows_; }
  void SetFixedCols(int n);
  void SetFixedRows(int n);
  int DefaultColWidth() const { return default_col_width_; }
  int DefaultRowHeight() const { return default_row_height_; }
  // Setting a default sets every column (row) to it.
  void SetDefaultColWidth(int w);
  void SetDefaultRowHeight(int h);
  int ColWidth(int col) const;
  int RowHeight(int row) const;
  void SetColWidth(int col, int w);
  void SetRowHeight(int row, int h);
  int GridLineWidth() const { return options_.lines ? 1 : 0; }
  GridOptions& Options() { return options_; }
  const GridOptions& Options() const { return options_; }
  void SetOptions(const GridOptions& o);

  // ---- cells ----
  const std::string& Cell(int col, int row) const;
  // Outside the grid: nothing.
  void SetCell(int col, int row, const std::string& text);
  std::vector<std::string> RowTexts(int row) const;
  void ClearCells();
  // Between BeginUpdate and its EndUpdate (they nest) the view is not told
  // of each cell text set; EndUpdate tells it once when any changed.
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate();
  // Moves row from to position to (the rows in between shift by one); the
  // current cell moves with its row.
  void MoveRow(int from, int to);

  // ---- current cell, scrolling, selection ----
  int Col() const { return col_; }
  int Row() const { return row_; }
  // Moves the current cell (asking OnSelectCell / OnRowChanging); false
  // when refused or outside the non-fixed cells.
  bool SetCurrent(int col, int row);
  bool SetCol(int col) { return SetCurrent(col, row_); }
  bool SetRow(int row) { return SetCurrent(col_, row); }
  // First non-fixed row in view; kept within what scrolling can show.
  int TopRow() const { return top_row_; }
  void SetTopRow(int row);
  int LeftCol() const { return left_col_; }
  void SetLeftCol(int col);
  // Non-fixed rows fully in view: as the view last said, else as many as
  // the grid's height holds.
  int VisibleRowCount() const;
  // The view tells how many non-fixed rows it shows fully (its own row
  // heights, frame and scroll bars decide); 0 goes back to the height's.
  void UserViewRows(int rows);
  int VisibleColCount() const;
  // The cell under the point (x, y) of the grid's client area; false (and
  // -1, -1) when there is none.
  bool MouseToCell(int x, int y, int* col, int* row) const;
  // Where a cell lies in the client area (empty when it is out of view).
  Rect CellRect(int col, int row) const;

  // ---- editors, check cells, colours ----
  CellEditor ColumnEditor(int col) const;
  void SetColumnEditor(int col, CellEditor editor, std::vector<std::string> combo_items = {});
  const std::vector<std::string>& ColumnComboItems(int col) const;
  // The editor the user gets in the cell (column's, then OnGetEditorType).
  CellEditor EditorAt(int col, int row) const;
  // A cell with a check box, and its state.
  void AddCheckBox(int col, int row, bool checked);
  void RemoveCheckBox(int col, int row);
  bool HasCheckBox(int col, int row) const;
  bool CellChecked(int col, int row) const;
  void SetCellChecked(int col, int row, bool checked);
  // Stored colours of one cell (kClDefault: the grid's).
  void SetCellColor(int col, int row, Color brush, Color font_color = kClDefault);
  // How the cell is drawn: the grid's colours (fixed cells in the button
  // face colour, bold when fixed_bold), the stored ones, then OnGetCellColor.
  CellStyle CellStyleAt(int col, int row) const;
  // The hint shown over a cell: OnGetCellHint, else the grid's Hint.
  std::string CellHint(int col, int row) const;
  // The undo component must outlive the grid, or be detached first.
  GridUndoRedo* UndoRedo() const { return undo_; }
  void SetUndoRedo(GridUndoRedo* u) { undo_ = u; }

  // ---- events ----
  std::function<void(Control& sender, int col, int row, bool& can_select)> OnSelectCell;
  std::function<void(Control& sender, int old_row, int new_row, bool& allow)> OnRowChanging;
  std::function<void(Control& sender, int col, int row)> OnClickCell, OnDblClickCell;
  std::function<void(Control& sender, int col, int row, bool& can_edit)> OnCanEditCell;
  std::function<void(Control& sender, int col, int row, CellEditor& editor)> OnGetEditorType;
  // The user is done editing a cell: value is the new text, a handler may
  // change it or clear valid (the old text stays).
  std::function<void(Control& sender, int col, int row, std::string& value, bool& valid)> OnCellValidate;
  // After a user's edit went into the cell (the edit-end handler).
  std::function<void(Control& sender, int col, int row)> OnEditCellDone;
  std::function<void(Control& sender, int col, int row, bool checked)> OnCheckBoxClick;
  std::function<void(Control& sender, int col, int row, CellStyle& style)> OnGetCellColor;
  std::function<void(Control& sender, int col, int row, std::string& hint)> OnGetCellHint;
  std::function<void(Control& sender, int from, int to, bool& allow)> OnRowMoving;
  std::function<void(Control& sender, int from, int to)> OnRowMoved;
  NotifyEvent OnTopLeftChanged;

  // ---- what the user does ----
  // The left button went down on a cell (col -1: on no cell). The click
  // that its release makes may land on another cell, the pointer dragged
  // there; a handler that must act only on the cell pressed asks
  // ClickStartedElsewhere.
  void UserPressCell(int col, int row);
  // Inside a click handler: the click is the release of a press on
  // another cell (or beside every cell). False for a click no press came
  // before (keyboard, tests).
  bool ClickStartedElsewhere(int col, int row) const {
    return pressed_known_ && (pressed_col_ != col || pressed_row_ != row);
  }
  // A click on a cell: it becomes current (unless refused), OnClick, then
  // OnClickCell; a check cell toggles. It ends the press before it.
  void UserClickCell(int col, int row);
  // A double click: the click, then OnDblClick and OnDblClickCell.
  void UserDblClickCell(int col, int row);
  // The second press of a double click whose first press and release a
  // view reported as the click: OnDblClick and OnDblClickCell, no second
  // click.
  void UserSecondClickCell(int col, int row);
  // The user opens the cell's editor; false when the cell cannot be edited
  // (options, OnCanEditCell, or the cell cannot become current).
  bool UserBeginEdit(int col, int row);
  // The user ends the edit with text (OnCellValidate, the cell, undo,
  // OnEditCellDone). False when no edit was open or the value was refused.
  bool UserEndEdit(const std::string& text);
  void UserCancelEdit() { editing_ = false; }
  bool Editing() const { return editing_; }
  // Begin and end in one step, for tests.
  bool UserEditCell(int col, int row, const std::string& text);
  void UserToggleCheck(int col, int row);
  void UserScroll(int top_row, int left_col);
  void UserMoveRow(int from, int to);
  void UserResizeColumn(int col, int width);

 protected:
  // Arrows, page keys, Home/End move the current cell; with the tabs
  // option Tab moves to the next cell (at a row's end to the next row's
  // first, after the last cell to the first) and Shift+Tab back; Ctrl+Z /
  // Ctrl+Y undo and redo when an undo component is attached.
  uint16_t keydown_default(uint16_t key, uint32_t shift) override;

 private:
  struct CellData {
    std::string text;
    bool has_check = false, checked = false;
    Color brush = kClDefault, font_color = kClDefault;
  };
  CellData* at(int col, int row);
  const CellData* at(int col, int row) const;
  void resize(int cols, int rows);
  void scroll_into_view();
  void texts_changed();

  int view_rows_ = 0;
  int update_depth_ = 0;
  bool texts_pending_ = false;
  int cols_ = 0, rows_ = 0;
  int fixed_cols_ = 1, fixed_rows_ = 1;
  int default_col_width_ = 64, default_row_height_ = 24;
  std::vector<int> col_widths_, row_heights_;
  std::vector<CellData> cells_;  // row-major
  std::vector<CellEditor> col_editors_;
  std::vector<std::vector<std::string>> col_combo_items_;
  GridOptions options_;
  int col_ = 1, row_ = 1, top_row_ = 1, left_col_ = 1;
  bool editing_ = false;
  bool pressed_known_ = false;  // a press was reported and no click ended it yet
  int pressed_col_ = -1, pressed_row_ = -1;
  GridUndoRedo* undo_ = nullptr;
};

}  // namespace crvn::forms
