// The views of the edits and combos, with their attached labels.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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

class EditView : public ControlView {
 public:
  EditView(FormView& f, Edit& c, QWidget* p) : ControlView(f, c, new QLineEdit(p)), edit_(c) {
    auto* w = static_cast<QLineEdit*>(widget());
    QObject::connect(w, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.UserType(utf8(t)); });
    QObject::connect(w, &QLineEdit::editingFinished, this, [this] { edit_.UserCommit(); });
    QObject::connect(w, &QLineEdit::cursorPositionChanged, this,
                     [this](int, int now) { edit_.SetSel(now, 0); });
    if (c.kind() == ControlKind::NumberEdit) w->setAlignment(Qt::AlignRight);
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QLineEdit*>(widget());
    const QString t = qtext(edit_.Text());
    if (w->text() != t) w->setText(t);
    w->setReadOnly(edit_.ReadOnly());
    w->setMaxLength(edit_.MaxLength() > 0 ? edit_.MaxLength() : 32767);
    if (w->cursorPosition() != edit_.SelStart()) w->setCursorPosition(edit_.SelStart());
    label_.place(w, edit_.LabelCaption(), edit_.GetLabelPosition(), edit_.Bounds());
  }

 protected:
  bool model_types() const override { return true; }

 private:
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
