// The string grid view's cell editors.
#include "forms/qt/qt_cell_editors.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRegularExpressionValidator>

#include "forms/support/lenient_number.h"

namespace crvn::forms::qt {
namespace {

// A number cell's text: digits after an optional '-' and, in a float cell,
// one decimal separator, the locale's. A '.' or ',' typed or pasted there
// is that separator, as the windows' number edits read either.
class CellNumberValidator : public QRegularExpressionValidator {
 public:
  CellNumberValidator(bool is_float, QObject* parent) : QRegularExpressionValidator(parent), float_(is_float) {
    QString pattern = QStringLiteral("-?[0-9]*");
    if (is_float) pattern += QStringLiteral("(") + QRegularExpression::escape(separator()) + QStringLiteral("[0-9]*)?");
    setRegularExpression(QRegularExpression(pattern));
  }
  State validate(QString& input, int& pos) const override {
    if (float_) {
      for (QChar& c : input) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) c = separator()[0];
      }
    }
    return QRegularExpressionValidator::validate(input, pos);
  }

 private:
  static QString separator() { return QString(QLatin1Char(DecimalSeparator())); }
  bool float_;
};

// A character typed into a number cell's editor goes in through its
// validator; one the cell cannot take is refused with the platform's beep,
// never dropped without a sign. False: not a typed character of such an
// editor.
bool type_into_number_cell(QObject* editor, QEvent* event) {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr || event->type() != QEvent::KeyPress ||
      dynamic_cast<const CellNumberValidator*>(line->validator()) == nullptr) {
    return false;
  }
  auto* k = static_cast<QKeyEvent*>(event);
  const QString text = k->text();
  if (text.isEmpty() || !text[0].isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    return false;
  }
  const QString before = line->text();
  line->insert(text);
  if (line->text() == before) QApplication::beep();
  return true;
}

// A key that moves the current cell, or Return.
bool ends_edit(const QKeyEvent& k) {
  switch (k.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: return false;
  }
}

}  // namespace

CommitEveryEdit::CommitEveryEdit(QObject* parent, Commit commit, Kind kind, Leave leave)
    : QStyledItemDelegate(parent), commit_(std::move(commit)), kind_(std::move(kind)), leave_(std::move(leave)) {}

bool CommitEveryEdit::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor != nullptr && event->type() == QEvent::KeyPress && ends_edit(*static_cast<QKeyEvent*>(event))) {
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    leave_(static_cast<QKeyEvent*>(event));
    return true;
  }
  if (type_into_number_cell(object, event)) return true;
  return QStyledItemDelegate::eventFilter(object, event);
}

QWidget* CommitEveryEdit::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  auto* line = qobject_cast<QLineEdit*>(editor);
  const CellEditor kind = kind_(index);
  if (line != nullptr && (kind == CellEditor::Number || kind == CellEditor::Float)) {
    line->setValidator(new CellNumberValidator(kind == CellEditor::Float, line));
  }
  return editor;
}

void CommitEveryEdit::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  const QMetaProperty p = editor->metaObject()->userProperty();
  commit_(index, p.isValid() ? p.read(editor).toString() : QString());
}

}  // namespace crvn::forms::qt
