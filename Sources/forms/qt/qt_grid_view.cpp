// The view of the string grid: a table whose cells, sizes, colours, check
// boxes and hints come from the model.
#include <QAbstractItemView>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <utility>

#include "forms/controls/string_grid.h"
#include "forms/qt/qt_cell_editors.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// ---- string grid ----

// A table whose columns scroll as the grid's do, when it has a horizontal
// scroll bar: by whole columns, the fixed ones staying in place. The view
// hides the columns between the fixed ones and the grid's LeftCol; the
// contents never scroll sideways, and the scroll bar stands for LeftCol (its
// range and value are set by columns_shown after every layout of Qt's).
// Without the bar the table scrolls as Qt's does.
class GridTable : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  bool whole_columns = false;
  std::function<void()> columns_shown;

 protected:
  void scrollContentsBy(int dx, int dy) override { QTableWidget::scrollContentsBy(whole_columns ? 0 : dx, dy); }
  void updateGeometries() override {
    if (!whole_columns) {
      QTableWidget::updateGeometries();
      return;
    }
    {
      const QSignalBlocker block(horizontalScrollBar());
      QTableWidget::updateGeometries();
    }
    if (columns_shown) columns_shown();
  }
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    if (!whole_columns) {
      QTableWidget::scrollTo(index, hint);
      return;
    }
    QScrollBar* bar = horizontalScrollBar();
    const QSignalBlocker block(bar);
    const int left = bar->value();
    QTableWidget::scrollTo(index, hint);  // the rows; the grid chose its columns
    bar->setValue(left);
  }
};

class GridView : public ControlView {
 public:
  GridView(FormView& f, StringGrid& g, QWidget* p) : ControlView(f, g, new GridTable(p)), grid_(g) {
    auto* w = table();
    w->horizontalHeader()->hide();
    w->verticalHeader()->hide();
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    // An editor still open when the window goes commits after this view
    // is gone: the commit is dropped then.
    const QPointer<QObject> alive(this);
    w->setItemDelegate(new CommitEveryEdit(
        w,
        [this, alive](const QModelIndex& i, const QString& text) {
          if (alive) committed(i.column(), i.row(), text);
        },
        [this, alive](const QModelIndex& i) { return alive ? grid_.EditorAt(i.column(), i.row()) : CellEditor::Text; },
        [this, alive](QKeyEvent* k) {
          if (!alive) return;
          table()->setFocus(Qt::OtherFocusReason);
          // Return only ends the edit; a moving key moves the grid's cell.
          if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            grid_.UserKeyDown(virtual_key(k->key()), key_shift_state(*k));
          sync_current();
        }));
    w->viewport()->installEventFilter(this);
    w->viewport()->setMouseTracking(true);
    // The title row is the header: the pointer over it is over row 0.
    w->horizontalHeader()->viewport()->installEventFilter(this);
    w->horizontalHeader()->viewport()->setMouseTracking(true);
    QObject::connect(w, &QTableWidget::cellClicked, this, [this](int r, int c) { grid_.UserClickCell(c, r); sync_current(); });
    // The first press and release of a double click came as cellClicked.
    QObject::connect(w, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
      grid_.UserSecondClickCell(c, r);
      sync_current();
    });
    QObject::connect(w, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { edited(item); });
    QObject::connect(w->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this](int v) {
                       report_view_rows();
                       grid_.UserScroll(v + grid_.FixedRows(), grid_.LeftCol());
                     });
    QObject::connect(w->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int width) {
      if (!showing_columns_) grid_.UserResizeColumn(c, width);  // not a column hidden or shown by the scroll
    });
    static_cast<GridTable*>(w)->columns_shown = [this] { set_column_bar(); };
    QObject::connect(w->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (static_cast<GridTable*>(table())->whole_columns) grid_.UserScroll(grid_.TopRow(), grid_.FixedCols() + v);
    });
    QObject::connect(w->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int c) { grid_.UserClickCell(c, 0); });
  }

  ~GridView() override {
    // The widget may outlive its view (deleted later).
    if (auto* t = static_cast<GridTable*>(widget())) t->columns_shown = nullptr;
  }

  void mirror(Change what) override {
    ControlView::mirror(what);
    if (what == Change::Selection || what == Change::Scroll) {
      sync_current();
      return;
    }
    if (what == Change::Bounds || what == Change::Visible || what == Change::Enabled || what == Change::Hint ||
        what == Change::HintCancel || what == Change::Focus) {
      if (what == Change::HintCancel) QToolTip::hideText();
      return;
    }
    auto* w = table();
    // A new column width or row height (a column dragged wider in the
    // header, at every step) changes no cell.
    const bool sizes_only = what == Change::Layout && w->rowCount() == grid_.RowCount() &&
                            w->columnCount() == grid_.ColCount() && shown_fixed_ == fixed_counts();
    if (w->rowCount() != grid_.RowCount()) w->setRowCount(grid_.RowCount());
    if (w->columnCount() != grid_.ColCount()) w->setColumnCount(grid_.ColCount());
    shown_fixed_ = fixed_counts();
    // Narrow columns and low rows keep the sizes asked (the headers' own
    // minimum would widen them).
    w->horizontalHeader()->setMinimumSectionSize(1);
    w->verticalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < grid_.ColCount(); ++c) w->setColumnWidth(c, grid_.ColWidth(c));
    for (int r = 0; r < grid_.RowCount(); ++r) w->setRowHeight(r, grid_.RowHeight(r));
    if (sizes_only) {
      mirror_title_row();
      return;
    }
    w->setShowGrid(grid_.Options().lines);
    w->setHorizontalScrollBarPolicy(grid_.Options().scroll_h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    static_cast<GridTable*>(w)->whole_columns = grid_.Options().scroll_h;
    w->setVerticalScrollBarPolicy(grid_.Options().scroll_v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    w->setEditTriggers(grid_.Options().editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                     QAbstractItemView::AnyKeyPressed
                                               : QAbstractItemView::NoEditTriggers);
    w->horizontalHeader()->setSectionResizeMode(grid_.Options().col_sizing ? QHeaderView::Interactive
                                                                          : QHeaderView::Fixed);
    if (grid_.FixedRows() > 0 || grid_.FixedCols() > 0) w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The current cell alone is framed, never filled with the selection
    // colour (a grid of live bits shows each bit's own colour); a selected
    // row or range is filled. Texts are cut at the cell's edge, never
    // shortened with an ellipsis.
    const GridOptions& o = grid_.Options();
    w->setSelectionMode(o.row_select || o.range_select ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::NoSelection);
    w->setSelectionBehavior(o.row_select ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    w->setTextElideMode(Qt::ElideNone);
    w->setTabKeyNavigation(o.tabs);
    mirror_cells();
    sync_current();
    repaint_later();
  }

 private:
  QTableWidget* table() const { return static_cast<QTableWidget*>(widget()); }
  std::pair<int, int> fixed_counts() const { return {grid_.FixedCols(), grid_.FixedRows()}; }

  void mirror_cells() {
    for (int r = 0; r < grid_.RowCount(); ++r) {
      for (int c = 0; c < grid_.ColCount(); ++c) mirror_cell(c, r);
    }
    mirror_title_row();
  }

  // The cells are read again once the program's turn is over, as a grid
  // paints after it was invalidated: a window that colours a cell and only
  // then updates what its colour query reads is shown as it ends up.
  void repaint_later() {
    if (repaint_queued_) return;
    repaint_queued_ = true;
    QTimer::singleShot(0, this, [this] {
      repaint_queued_ = false;
      const QSignalBlocker block(table());
      mirror_cells();
    });
  }

  void mirror_cell(int c, int r) {
    auto* w = table();
    QTableWidgetItem* item = w->item(r, c);
    if (item == nullptr) {
      item = new QTableWidgetItem();
      w->setItem(r, c, item);
    }
    const CellStyle s = grid_.CellStyleAt(c, r);
    const bool fixed = c < grid_.FixedCols() || r < grid_.FixedRows();
    item->setText(qtext(grid_.Cell(c, r)));
    item->setBackground(qcolor(s.brush));
    item->setForeground(qcolor(s.font.color));
    item->setFont(qfont(s.font));
    item->setTextAlignment(s.align == TextAlign::Right ? Qt::AlignRight | Qt::AlignVCenter
                                                       : (s.align == TextAlign::Center ? Qt::AlignCenter
                                                                                       : Qt::AlignLeft | Qt::AlignVCenter));
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!fixed) flags |= Qt::ItemIsSelectable;
    if (!fixed && grid_.Options().editing && grid_.EditorAt(c, r) != CellEditor::None &&
        grid_.EditorAt(c, r) != CellEditor::Check)
      flags |= Qt::ItemIsEditable;
    if (grid_.HasCheckBox(c, r)) {
      // Shown, not user-checkable: a click or Space reaches the model,
      // which toggles once.
      item->setCheckState(grid_.CellChecked(c, r) ? Qt::Checked : Qt::Unchecked);
    }
    item->setFlags(flags);
    item->setToolTip(grid_.ShowHint() ? qtext(grid_.CellHint(c, r)) : QString());
  }

  // One fixed row stays in place as the table's header, which shows row 0
  // (its own table row is hidden): scrolling moves only the rows below it.
  void mirror_title_row() {
    auto* w = table();
    const bool title = grid_.FixedRows() == 1 && grid_.RowCount() > 1;
    w->horizontalHeader()->setVisible(title);
    w->horizontalHeader()->setHighlightSections(false);
    if (w->rowCount() > 0) w->setRowHidden(0, title);
    if (!title) return;
    w->horizontalHeader()->setFixedHeight(grid_.RowHeight(0));
    for (int c = 0; c < grid_.ColCount(); ++c) {
      QTableWidgetItem* header = w->horizontalHeaderItem(c);
      if (header == nullptr) {
        header = new QTableWidgetItem();
        w->setHorizontalHeaderItem(c, header);
      }
      QString text = qtext(grid_.Cell(c, 0));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      header->setText(text);
      header->setFont(qfont(grid_.CellStyleAt(c, 0).font));
      header->setToolTip(grid_.ShowHint() ? qtext(grid_.CellHint(c, 0)) : QString());
    }
  }

  void sync_current() {
    const QSignalBlocker block(table());
    show_from_left_col();
    table()->setCurrentCell(grid_.Row(), grid_.Col());
    table()->verticalScrollBar()->setValue(grid_.TopRow() - grid_.FixedRows());
  }

  // The columns from the grid's LeftCol on are shown after the fixed ones.
  void show_from_left_col() {
    auto* w = static_cast<GridTable*>(table());
    showing_columns_ = true;
    for (int c = 0; c < w->columnCount(); ++c) {
      const bool hide = w->whole_columns && c >= grid_.FixedCols() && c < grid_.LeftCol();
      if (w->isColumnHidden(c) != hide) w->setColumnHidden(c, hide);
    }
    showing_columns_ = false;
    if (w->whole_columns) set_column_bar();
  }

  // The scroll bar runs from the first scrolling column to the last LeftCol
  // that still fills the table's width.
  void set_column_bar() {
    auto* w = table();
    int room = w->viewport()->width();
    for (int c = 0; c < std::min(grid_.FixedCols(), grid_.ColCount()); ++c) room -= grid_.ColWidth(c);
    int last = grid_.ColCount();
    while (last > grid_.FixedCols() && room - grid_.ColWidth(last - 1) >= 0) room -= grid_.ColWidth(--last);
    last = std::min(last, grid_.ColCount() - 1);
    QScrollBar* bar = w->horizontalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(last - grid_.FixedCols(), 0));
    bar->setSingleStep(1);
    bar->setPageStep(std::max(grid_.VisibleColCount(), 1));
    bar->setValue(grid_.LeftCol() - grid_.FixedCols());
  }

  void edited(QTableWidgetItem* item) {
    const int c = item->column(), r = item->row();
    if (grid_.HasCheckBox(c, r) && (item->checkState() == Qt::Checked) != grid_.CellChecked(c, r)) {
      grid_.UserToggleCheck(c, r);
    } else if (utf8(item->text()) != grid_.Cell(c, r)) {
      if (grid_.UserBeginEdit(c, r)) grid_.UserEndEdit(utf8(item->text()));
    }
    const QSignalBlocker block(table());
    mirror_cell(c, r);  // what the model kept
  }

  void committed(int c, int r, const QString& text) {
    if (grid_.UserBeginEdit(c, r)) grid_.UserEndEdit(utf8(text));
    const QSignalBlocker block(table());
    mirror_cell(c, r);  // what the model kept
  }

  // The rows the table shows fully, for the model's refresh ranges and
  // scrolling limits: its rows, header, frame and scroll bars decide.
  void report_view_rows() {
    auto* w = table();
    const int height = w->viewport()->height();
    const int top = w->rowAt(0);
    if (top < 0 || height <= 0) return;
    int n = 0;
    for (int r = top; r < w->rowCount(); ++r) {
      if (w->isRowHidden(r)) continue;
      if (w->rowViewportPosition(r) + w->rowHeight(r) > height) break;
      ++n;
    }
    grid_.UserViewRows(n);
  }

  // A row is dragged by its fixed cell: pressed there, moved with the
  // button held (a line shows where it will go; beyond the top or the
  // bottom the rows scroll), released over the row whose place it takes.
  // Released on its own row it is a click on that cell; a second press
  // there is its double click.
  bool drag_row(QEvent* e) {
    auto* w = table();
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint p = m->position().toPoint();
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      if (m->button() != Qt::LeftButton || !grid_.Options().row_moving || !grid_.Enabled()) return false;
      const QModelIndex i = w->indexAt(p);
      if (!i.isValid() || i.column() >= grid_.FixedCols() || i.row() < grid_.FixedRows()) return false;
      if (e->type() == QEvent::MouseButtonPress) {
        drag_from_ = i.row();
      } else {
        // Its first release was the click; the release to come is no
        // second one (nor a drop).
        drag_from_ = -1;
        grid_.UserSecondClickCell(i.column(), i.row());
        sync_current();
      }
      return true;
    }
    if (drag_from_ < 0) return false;
    if (e->type() == QEvent::MouseMove) {
      QScrollBar* bar = w->verticalScrollBar();
      if (p.y() < 0) bar->setValue(bar->value() - 1);
      if (p.y() >= w->viewport()->height()) bar->setValue(bar->value() + 1);
      show_drop_line(drop_row(p));
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
      const int from = drag_from_, to = drop_row(p);
      drag_from_ = -1;
      if (drop_line_ != nullptr) drop_line_->hide();
      if (to == from) {
        grid_.UserClickCell(w->columnAt(p.x()) >= 0 ? w->columnAt(p.x()) : 0, from);
      } else {
        grid_.UserMoveRow(from, to);
      }
      sync_current();
      return true;
    }
    return false;
  }

  // A press dragged over other cells moves the table's current cell with
  // the pointer and ends with no click: the cell it is released on is the
  // one clicked, so the grid moves there too, through its checks.
  void follow_press(QEvent* e) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return;
    const QModelIndex i = table()->indexAt(m->position().toPoint());
    if (e->type() == QEvent::MouseButtonPress) {
      pressed_ = i;
    } else if (e->type() == QEvent::MouseButtonRelease) {
      const bool moved = i.isValid() && pressed_.isValid() && i != pressed_;
      pressed_ = QPersistentModelIndex();
      if (moved) {
        grid_.UserClickCell(i.column(), i.row());
        sync_current();
      }
    }
  }

  // The row whose place a row dropped at p takes: the one under p, the
  // first or last scrolling row beyond the ends.
  int drop_row(const QPoint& p) const {
    auto* w = table();
    const int r = w->rowAt(p.y());
    if (r >= grid_.FixedRows()) return r;
    if (r < 0 && p.y() >= 0) return grid_.RowCount() - 1;
    return std::max(w->rowAt(0), grid_.FixedRows());
  }

  void show_drop_line(int to) {
    auto* w = table();
    if (drop_line_ == nullptr) {
      drop_line_ = new QFrame(w->viewport());
      drop_line_->setFrameShape(QFrame::HLine);
      drop_line_->setStyleSheet(QStringLiteral("background: palette(highlight);"));
    }
    // Moved down, the row goes below the target; moved up, above it.
    const int y = w->rowViewportPosition(to) + (to > drag_from_ ? w->rowHeight(to) - 1 : 0);
    drop_line_->setGeometry(0, y - 1, w->viewport()->width(), 3);
    drop_line_->setVisible(to != drag_from_);
    drop_line_->raise();
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == table()->horizontalHeader()->viewport()) {
      // The header hears only the pointer's moves from here; its clicks
      // and sizing are its own.
      if (e->type() == QEvent::MouseMove) {
        QHeaderView* h = table()->horizontalHeader();
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        const int c = h->logicalIndexAt(p.x());
        if (c >= 0) pointer_over(c, 0, QPoint(p.x() - h->sectionViewportPosition(c), p.y()), table()->horizontalHeaderItem(c));
      }
      return false;
    }
    if (o == table()->viewport()) {
      if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // The cell pressed, for handlers that tell a click from a drag
        // released over another cell.
        const QModelIndex i = table()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        grid_.UserPressCell(i.isValid() ? i.column() : -1, i.isValid() ? i.row() : -1);
      }
      switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
          if (drag_row(e)) {
            ControlView::eventFilter(o, e);  // the control hears the buttons as ever
            return true;
          }
          follow_press(e);
          break;
        default: break;
      }
    }
    if (o == table()->viewport() && e->type() == QEvent::Resize) {
      // Told after the event: a resize may come while the view mirrors.
      QTimer::singleShot(0, this, [this] { report_view_rows(); });
    }
    if (o == table()->viewport() && e->type() == QEvent::MouseMove) {
      // The pointer in the model's coordinates: the model's cell under it.
      const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
      const QModelIndex idx = table()->indexAt(p);
      if (idx.isValid()) {
        const QRect q = table()->visualRect(idx);
        pointer_over(idx.column(), idx.row(), p - q.topLeft(), table()->item(idx.row(), idx.column()));
      }
      return false;
    }
    return ControlView::eventFilter(o, e);
  }

  // The pointer at `at` within cell (c, r): the model hears it in its own
  // coordinates, and the cell's hint is the one its move set.
  void pointer_over(int c, int r, QPoint at, QTableWidgetItem* item) {
    const Rect cell = grid_.CellRect(c, r);
    grid_.UserMouseMove(0, cell.left + at.x(), cell.top + at.y());
    if (item != nullptr) item->setToolTip(grid_.ShowHint() ? qtext(grid_.CellHint(c, r)) : QString());
  }

  StringGrid& grid_;
  bool repaint_queued_ = false;
  bool showing_columns_ = false;
  std::pair<int, int> shown_fixed_{-1, -1};  // the fixed columns and rows the cells were mirrored with
  int drag_from_ = -1;  // the row being dragged
  QPersistentModelIndex pressed_;  // where the left button went down
  QFrame* drop_line_ = nullptr;
};
}  // namespace

std::unique_ptr<ControlView> make_grid_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::StringGrid: return std::make_unique<GridView>(form, static_cast<StringGrid&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
