// The string grid view's cell editors: the delegate that makes them and
// hands their commits to the view.
#pragma once
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <functional>

#include "forms/controls/string_grid.h"

namespace crvn::forms::qt {

// Hands every commit of a cell editor to the view, also one whose text is
// the cell's own (an item model would drop it as no change): retyping a
// value is an entry the window acts on.
// Its editors take what the cell's editor kind takes: a number editor only
// digits and a leading '-', a float editor one decimal separator besides
// (CellNumberValidator).
// A key that moves the current cell (Tab, the arrows up and down, the page
// keys) or Return ends the edit first: the text goes into the cell, the
// editor closes, and the key goes on to the grid, which moves as it
// decides; Qt never moves the current cell past the grid's checks.
class CommitEveryEdit : public QStyledItemDelegate {
 public:
  using Commit = std::function<void(const QModelIndex&, const QString&)>;
  using Kind = std::function<CellEditor(const QModelIndex&)>;
  using Leave = std::function<void(QKeyEvent*)>;
  CommitEveryEdit(QObject* parent, Commit commit, Kind kind, Leave leave);
  bool eventFilter(QObject* object, QEvent* event) override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  Commit commit_;
  Kind kind_;
  Leave leave_;
};

}  // namespace crvn::forms::qt
