// The view of the string grid: a table whose cells, sizes, colours, check
// boxes and hints come from the model.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolTip>

#include "forms/controls/string_grid.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// ---- string grid ----

class GridView : public ControlView {
 public:
  GridView(FormView& f, StringGrid& g, QWidget* p) : ControlView(f, g, new QTableWidget(p)), grid_(g) {
    auto* w = table();
    w->horizontalHeader()->hide();
    w->verticalHeader()->hide();
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->viewport()->installEventFilter(this);
    w->viewport()->setMouseTracking(true);
    QObject::connect(w, &QTableWidget::cellClicked, this, [this](int r, int c) { grid_.UserClickCell(c, r); sync_current(); });
    QObject::connect(w, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
      grid_.UserDblClickCell(c, r);
      sync_current();
    });
    QObject::connect(w, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { edited(item); });
    QObject::connect(w->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this](int v) { grid_.UserScroll(v + grid_.FixedRows(), grid_.LeftCol()); });
    QObject::connect(w->horizontalHeader(), &QHeaderView::sectionResized, this,
                     [this](int c, int, int width) { grid_.UserResizeColumn(c, width); });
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
    if (w->rowCount() != grid_.RowCount()) w->setRowCount(grid_.RowCount());
    if (w->columnCount() != grid_.ColCount()) w->setColumnCount(grid_.ColCount());
    // Narrow columns and low rows keep the sizes asked (the headers' own
    // minimum would widen them).
    w->horizontalHeader()->setMinimumSectionSize(1);
    w->verticalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < grid_.ColCount(); ++c) w->setColumnWidth(c, grid_.ColWidth(c));
    for (int r = 0; r < grid_.RowCount(); ++r) w->setRowHeight(r, grid_.RowHeight(r));
    w->setShowGrid(grid_.Options().lines);
    w->setHorizontalScrollBarPolicy(grid_.Options().scroll_h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(grid_.Options().scroll_v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    w->setEditTriggers(grid_.Options().editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                     QAbstractItemView::AnyKeyPressed
                                               : QAbstractItemView::NoEditTriggers);
    w->horizontalHeader()->setSectionResizeMode(grid_.Options().col_sizing ? QHeaderView::Interactive
                                                                          : QHeaderView::Fixed);
    if (grid_.FixedRows() > 0 || grid_.FixedCols() > 0) w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    for (int r = 0; r < grid_.RowCount(); ++r) {
      for (int c = 0; c < grid_.ColCount(); ++c) mirror_cell(c, r);
    }
    sync_current();
  }

 private:
  QTableWidget* table() const { return static_cast<QTableWidget*>(widget()); }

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
      flags |= Qt::ItemIsUserCheckable;
      item->setCheckState(grid_.CellChecked(c, r) ? Qt::Checked : Qt::Unchecked);
    }
    item->setFlags(flags);
    item->setToolTip(grid_.ShowHint() ? qtext(grid_.CellHint(c, r)) : QString());
  }

  void sync_current() {
    const QSignalBlocker block(table());
    table()->setCurrentCell(grid_.Row(), grid_.Col());
    table()->verticalScrollBar()->setValue(grid_.TopRow() - grid_.FixedRows());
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

  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == table()->viewport() && e->type() == QEvent::MouseMove) {
      // The pointer in the model's coordinates: the model's cell under it.
      const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
      const QModelIndex idx = table()->indexAt(p);
      if (idx.isValid()) {
        const Rect r = grid_.CellRect(idx.column(), idx.row());
        const QRect q = table()->visualRect(idx);
        grid_.UserMouseMove(0, r.left + (p.x() - q.left()), r.top + (p.y() - q.top()));
        if (QTableWidgetItem* item = table()->item(idx.row(), idx.column())) {
          item->setToolTip(grid_.ShowHint() ? qtext(grid_.CellHint(idx.column(), idx.row())) : QString());
        }
      }
      return false;
    }
    return ControlView::eventFilter(o, e);
  }

  StringGrid& grid_;
};
}  // namespace

std::unique_ptr<ControlView> make_grid_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::StringGrid: return std::make_unique<GridView>(form, static_cast<StringGrid&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
