// The views of the edits and combos, with their attached labels.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {
namespace {

// ---- edits and combos ----

// The attached label of an edit or combo, a sibling left of or above it.
class AttachedLabel {
 public:
  void place(QWidget* owner, const std::string& caption, LabelPosition pos, const Rect& b) {
    if (caption.empty()) {
      if (label_ != nullptr) label_->hide();
      return;
    }
    if (label_ == nullptr) label_ = new QLabel(owner->parentWidget());
    label_->setText(qtext(caption));
    label_->adjustSize();
    if (pos == LabelPosition::Above) {
      label_->move(b.left, b.top - label_->height() - 2);
    } else {
      label_->move(b.left - label_->width() - 4, b.top + (b.height - label_->height()) / 2);
    }
    label_->setVisible(owner->isVisibleTo(owner->parentWidget()) || !owner->isHidden());
  }

 private:
  QPointer<QLabel> label_;
};

// A line edit. Typed characters go to the model, which inserts them over
// its selection (the widget's, handed over at every change); what the
// widget edits itself (paste, cut, delete, undo) reaches the model as the
// whole new text, which the model may refuse. The model's text changes come
// back as one edit of the widget, so the widget's undo takes them back.
class EditView : public ControlView {
 public:
  EditView(FormView& f, Edit& c, QWidget* p) : ControlView(f, c, new QLineEdit(p)), edit_(c) {
    auto* w = static_cast<QLineEdit*>(widget());
    // Undo and redo change the text without textEdited; the model's own
    // changes come with the widget's signals blocked.
    QObject::connect(w, &QLineEdit::textChanged, this, [this](const QString& t) {
      // A paste or an undo into a number edit stays only when its keys
      // could have typed the result.
      const std::string text = utf8(t);
      if (edit_.kind() != ControlKind::NumberEdit || static_cast<NumberEdit&>(edit_).Admits(text)) edit_.UserType(text);
      hand_selection();
      const QSignalBlocker block(widget());
      mirror(Change::Caption);  // refused or cut: the widget shows what the model kept
    });
    QObject::connect(w, &QLineEdit::editingFinished, this, [this] { edit_.UserCommit(); });
    QObject::connect(w, &QLineEdit::cursorPositionChanged, this, [this] { hand_selection(); });
    QObject::connect(w, &QLineEdit::selectionChanged, this, [this] { hand_selection(); });
    if (c.kind() == ControlKind::NumberEdit) w->setAlignment(Qt::AlignRight);
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QLineEdit*>(widget());
    const QString t = qtext(edit_.Text());
    if (w->text() != t) replace_text(w, t);
    if (w->isReadOnly() != edit_.ReadOnly()) w->setReadOnly(edit_.ReadOnly());
    // Setting the length sets the text again, which would empty the undo.
    const int max_length = edit_.MaxLength() > 0 ? edit_.MaxLength() : 32767;
    if (w->maxLength() != max_length) w->setMaxLength(max_length);
    const int start = w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
    const int length = w->hasSelectedText() ? w->selectionLength() : 0;
    if (start != edit_.SelStart() || length != edit_.SelLength()) {
      if (edit_.SelLength() > 0) {
        w->setSelection(edit_.SelStart(), edit_.SelLength());
      } else {
        w->setCursorPosition(edit_.SelStart());
      }
    }
    label_.place(w, edit_.LabelCaption(), edit_.GetLabelPosition(), edit_.Bounds());
  }

 protected:
  bool model_types() const override { return true; }

  // A double click selects the word under the pointer as the platform's
  // edit does: up to the spaces around it ("20,5" whole, not "5").
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool handled = ControlView::eventFilter(o, e);
    if (e->type() != QEvent::MouseButtonDblClick || handled) return handled;
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return handled;
    auto* w = static_cast<QLineEdit*>(widget());
    const QString t = w->text();
    const int at = w->cursorPositionAt(m->position().toPoint());
    int from = at, to = at;
    while (from > 0 && !t[from - 1].isSpace()) --from;
    while (to < t.size() && !t[to].isSpace()) ++to;
    w->setSelection(from, to - from);
    return true;
  }

 private:
  void hand_selection() {
    auto* w = static_cast<QLineEdit*>(widget());
    // An undo moves the selection before it changes the text: the
    // selection follows with the text.
    if (utf8(w->text()) != edit_.Text()) return;
    if (w->hasSelectedText()) {
      edit_.SetSel(w->selectionStart(), w->selectionLength());
    } else {
      edit_.SetSel(w->cursorPosition(), 0);
    }
  }

  // The differing middle of the texts replaced as one undoable edit; a
  // text the program set while the user is not editing replaces the whole
  // (no undo across it, as the platform's edit).
  static void replace_text(QLineEdit* w, const QString& t) {
    if (!w->hasFocus()) {
      w->setText(t);
      return;
    }
    const QString old = w->text();
    int head = 0;
    while (head < old.size() && head < t.size() && old[head] == t[head]) ++head;
    int tail = 0;
    while (tail < old.size() - head && tail < t.size() - head && old[old.size() - 1 - tail] == t[t.size() - 1 - tail]) ++tail;
    const bool read_only = w->isReadOnly();
    w->setReadOnly(false);  // insert() does nothing on a read-only edit
    w->setSelection(head, old.size() - head - tail);
    w->insert(t.mid(head, t.size() - head - tail));
    w->setReadOnly(read_only);
  }

  Edit& edit_;
  AttachedLabel label_;
};

class ComboView : public ControlView {
 public:
  ComboView(FormView& f, ComboBox& c, QWidget* p) : ControlView(f, c, new QComboBox(p)), combo_(c) {
    auto* w = static_cast<QComboBox*>(widget());
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { combo_.UserSelect(i); });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QComboBox*>(widget());
    const bool editable = combo_.Style() == ComboStyle::DropDown;
    if (w->isEditable() != editable) {
      w->setEditable(editable);
      if (editable) {
        QObject::connect(w->lineEdit(), &QLineEdit::textEdited, this,
                         [this](const QString& t) { combo_.UserType(utf8(t)); });
      }
    }
    QStringList items;
    for (const std::string& i : combo_.Items()) items << qtext(i);
    QStringList now;
    for (int i = 0; i < w->count(); ++i) now << w->itemText(i);
    if (now != items) {
      w->clear();
      w->addItems(items);
    }
    w->setMaxVisibleItems(combo_.DropDownCount());
    w->setCurrentIndex(combo_.ItemIndex());
    if (editable && w->currentText() != qtext(combo_.Text())) w->setEditText(qtext(combo_.Text()));
    label_.place(w, combo_.LabelCaption(), combo_.GetLabelPosition(), combo_.Bounds());
  }

 private:
  ComboBox& combo_;
  AttachedLabel label_;
};
}  // namespace

std::unique_ptr<ControlView> make_edit_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::Edit:
    case ControlKind::NumberEdit: return std::make_unique<EditView>(form, static_cast<Edit&>(control), parent);
    case ControlKind::ComboBox:
    case ControlKind::HistoryCombo:
      return std::make_unique<ComboView>(form, static_cast<ComboBox&>(control), parent);
    default: return nullptr;
  }
}

}  // namespace crvn::forms::qt
