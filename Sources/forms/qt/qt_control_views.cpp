// The views of the simple controls: labels, buttons, check and radio boxes,
// edits, combos, up-downs, track bars, progress bars, tabs, boxes, panels,
// bevels and splitters; and the key and mouse routing they share.
#include "forms/qt/qt_control_views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/menu.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {

uint16_t virtual_key(int k) {
  switch (k) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    default: break;
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return uint16_t(kVkF1 + (k - Qt::Key_F1));
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return uint16_t(k);
  return 0;
}

uint32_t shift_state(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint32_t s = 0;
  if (m & Qt::ShiftModifier) s |= kShift;
  if (m & Qt::AltModifier) s |= kAlt;
  if (m & Qt::ControlModifier) s |= kCtrl;
  if (b & Qt::LeftButton) s |= kLeftBtn;
  if (b & Qt::RightButton) s |= kRightBtn;
  return s;
}

namespace {

MouseButton button(Qt::MouseButton b) {
  return b == Qt::RightButton ? MouseButton::Right : (b == Qt::MiddleButton ? MouseButton::Middle : MouseButton::Left);
}

Qt::Alignment alignment(TextAlign a) {
  switch (a) {
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// ---- labels, buttons, boxes ----

class LabelView : public ControlView {
 public:
  LabelView(FormView& f, Label& c, QWidget* p) : ControlView(f, c, new QLabel(p)), label_(c) {}
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QLabel*>(widget());
    w->setText(qtext(label_.Caption()));
    w->setAlignment((alignment(label_.Alignment()) & Qt::AlignHorizontal_Mask) |
                    (label_.WordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
    w->setWordWrap(label_.WordWrap());
    w->setFrameStyle(label_.Sunken() ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    // An auto-sized label given no width takes the size of its text.
    if (label_.AutoSize() && label_.Width() <= 0 && !label_.WordWrap()) w->adjustSize();
  }

 private:
  Label& label_;
};

class ButtonView : public ControlView {
 public:
  ButtonView(FormView& f, Button& c, QWidget* p) : ControlView(f, c, new QPushButton(p)), button_(c) {
    QObject::connect(static_cast<QPushButton*>(widget()), &QPushButton::clicked, this, [this] { button_.UserClick(); });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QPushButton*>(widget());
    w->setText(qtext(button_.Caption()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    w->setDefault(button_.Default());
  }

 private:
  Button& button_;
};

template <class W>
class CheckView : public ControlView {
 public:
  CheckView(FormView& f, CheckBox& c, QWidget* p) : ControlView(f, c, new W(p)), check_(c) {
    if constexpr (std::is_same_v<W, QRadioButton>) static_cast<QRadioButton*>(widget())->setAutoExclusive(false);
    QObject::connect(static_cast<W*>(widget()), &W::clicked, this, [this] {
      check_.UserClick();
      sync();  // the model may refuse the change
    });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<W*>(widget());
    w->setText(qtext(check_.Caption()));
    if constexpr (std::is_same_v<W, QCheckBox>) {
      w->setTristate(check_.AllowGrayed());
      w->setCheckState(check_.State() == CheckState::Grayed
                           ? Qt::PartiallyChecked
                           : (check_.Checked() ? Qt::Checked : Qt::Unchecked));
      w->setLayoutDirection(check_.AlignLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    } else {
      w->setChecked(check_.Checked());
    }
  }

 private:
  CheckBox& check_;
};

class GroupBoxView : public ControlView {
 public:
  GroupBoxView(FormView& f, Control& c, QWidget* p) : ControlView(f, c, new QGroupBox(p)) {}
  void mirror(Change what) override {
    ControlView::mirror(what);
    static_cast<QGroupBox*>(widget())->setTitle(qtext(control_.Caption()));
  }
};

class PanelView : public ControlView {
 public:
  PanelView(FormView& f, Panel& c, QWidget* p) : ControlView(f, c, new QFrame(p)), panel_(c) {
    caption_ = new QLabel(widget());
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->lower();
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QFrame*>(widget());
    const BevelKind b = panel_.BevelOuter();
    w->setFrameStyle(b == BevelKind::None ? QFrame::NoFrame
                                          : QFrame::Panel | (b == BevelKind::Raised ? QFrame::Raised : QFrame::Sunken));
    caption_->setText(qtext(panel_.Caption()));
    caption_->setGeometry(0, 0, panel_.Width(), panel_.Height());
  }

 private:
  Panel& panel_;
  QLabel* caption_;
};

class BevelView : public ControlView {
 public:
  BevelView(FormView& f, Bevel& c, QWidget* p) : ControlView(f, c, new QFrame(p)), bevel_(c) {
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QFrame*>(widget());
    const int shadow = bevel_.Style() == BevelKind::Raised ? QFrame::Raised : QFrame::Sunken;
    switch (bevel_.Shape()) {
      case BevelShape::TopLine:
      case BevelShape::BottomLine: w->setFrameStyle(QFrame::HLine | shadow); break;
      case BevelShape::LeftLine:
      case BevelShape::RightLine: w->setFrameStyle(QFrame::VLine | shadow); break;
      default: w->setFrameStyle(QFrame::Box | shadow); break;
    }
    w->lower();
  }

 private:
  Bevel& bevel_;
};

// A splitter: dragging it moves its edge by the distance dragged.
class SplitterView : public ControlView {
 public:
  SplitterView(FormView& f, Splitter& c, QWidget* p) : ControlView(f, c, new QWidget(p)), splitter_(c) {
    const bool vertical = c.GetAlign() == Align::Top || c.GetAlign() == Align::Bottom;
    widget()->setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool vertical = splitter_.GetAlign() == Align::Top || splitter_.GetAlign() == Align::Bottom;
    if (e->type() == QEvent::MouseButtonPress) {
      last_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      dragging_ = true;
      return true;
    }
    if (e->type() == QEvent::MouseMove && dragging_) {
      const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      const int delta = vertical ? now.y() - last_.y() : now.x() - last_.x();
      last_ = now;
      splitter_.UserDrag(delta);
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) dragging_ = false;
    return ControlView::eventFilter(o, e);
  }

 private:
  Splitter& splitter_;
  QPoint last_;
  bool dragging_ = false;
};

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

// ---- ranges ----

class UpDownView : public ControlView {
 public:
  UpDownView(FormView& f, UpDown& c, QWidget* p) : ControlView(f, c, new QWidget(p)), updown_(c) {
    auto* box = new QVBoxLayout(widget());
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (bool up : {true, false}) {
      auto* b = new QToolButton(widget());
      b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      b->setAutoRepeat(true);
      box->addWidget(b);
      QObject::connect(b, &QToolButton::clicked, this, [this, up] { updown_.UserClickButton(up); });
    }
  }

 private:
  UpDown& updown_;
};

class TrackBarView : public ControlView {
 public:
  TrackBarView(FormView& f, TrackBar& c, QWidget* p) : ControlView(f, c, new QSlider(p)), track_(c) {
    QObject::connect(static_cast<QSlider*>(widget()), &QSlider::valueChanged, this, [this](int v) {
      track_.UserSetPosition(v);
    });
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QSlider*>(widget());
    w->setOrientation(track_.GetOrientation() == Orientation::Horizontal ? Qt::Horizontal : Qt::Vertical);
    w->setRange(track_.Min(), track_.Max());
    w->setValue(track_.Position());
    w->setTickInterval(track_.Frequency());
    switch (track_.GetTickMarks()) {
      case TickMarks::TopLeft: w->setTickPosition(QSlider::TicksAbove); break;
      case TickMarks::Both: w->setTickPosition(QSlider::TicksBothSides); break;
      default: w->setTickPosition(QSlider::TicksBelow); break;
    }
    w->setPageStep(std::max(1, (track_.Max() - track_.Min()) / 10));
  }

 private:
  TrackBar& track_;
};

class ProgressView : public ControlView {
 public:
  ProgressView(FormView& f, ProgressBar& c, QWidget* p) : ControlView(f, c, new QProgressBar(p)), bar_(c) {
    static_cast<QProgressBar*>(widget())->setTextVisible(false);
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QProgressBar*>(widget());
    w->setRange(bar_.Min(), bar_.Max());
    w->setValue(bar_.Position());
  }

 private:
  ProgressBar& bar_;
};

// ---- tabs ----

class PageControlView : public ControlView {
 public:
  PageControlView(FormView& f, PageControl& c, QWidget* p) : ControlView(f, c, new QTabWidget(p)), pages_(c) {
    QObject::connect(static_cast<QTabWidget*>(widget()), &QTabWidget::currentChanged, this, [this](int i) {
      pages_.UserSelectTab(i);
      sync();  // refused: back to the model's page
    });
  }
  // A sheet's page, made when its view is built.
  QWidget* add_page(TabSheet& sheet) {
    auto* w = static_cast<QTabWidget*>(widget());
    const QSignalBlocker block(w);
    auto* page = new QWidget();
    w->addTab(page, qtext(sheet.Caption()));
    return page;
  }
  void mirror(Change what) override {
    ControlView::mirror(what);
    auto* w = static_cast<QTabWidget*>(widget());
    const std::vector<TabSheet*> sheets = pages_.Pages();
    for (int i = 0; i < int(sheets.size()) && i < w->count(); ++i) {
      w->setTabText(i, qtext(sheets[i]->Caption()));
      w->setTabVisible(i, sheets[i]->TabVisible());
    }
    if (pages_.ActivePageIndex() >= 0 && pages_.ActivePageIndex() < w->count()) w->setCurrentIndex(pages_.ActivePageIndex());
  }

 private:
  PageControl& pages_;
};

class TabSheetView : public ControlView {
 public:
  TabSheetView(FormView& f, TabSheet& c, QWidget* page) : ControlView(f, c, page) {}
  void mirror(Change what) override {
    // Placed, shown and captioned by its page control.
    if (what == Change::Font) widget()->setFont(qfont(control_.GetFont()));
    if (what == Change::Caption || what == Change::Style) {
      if (ControlView* pc = form_.view_of(control_.parent())) pc->mirror(Change::Caption);
    }
  }

 protected:
  bool placed_by_parent() const override { return true; }
};

}  // namespace

ControlView::ControlView(FormView& form, Control& control, QWidget* widget)
    : form_(form), control_(control), widget_(widget) {
  widget_->installEventFilter(this);
  widget_->setMouseTracking(true);
  if (control.GetPopupMenu() != nullptr) widget_->setContextMenuPolicy(Qt::PreventContextMenu);
}

ControlView::~ControlView() {
  if (widget_) widget_->removeEventFilter(this);
}

void ControlView::sync() {
  const QSignalBlocker block(widget());
  for (Change c : {Change::Bounds, Change::Font, Change::Caption, Change::Items, Change::Cells, Change::Style})
    mirror(c);
}

void ControlView::mirror(Change what) {
  QWidget* w = widget();
  if (w == nullptr) return;
  (void)what;
  if (!placed_by_parent()) {
    const Rect& b = control_.Bounds();
    w->setGeometry(b.left, b.top, b.width, b.height);
    w->setVisible(control_.Visible());
  }
  w->setEnabled(control_.Enabled());
  w->setFont(qfont(control_.GetFont()));
  w->setToolTip(control_.ShowHint() ? qtext(control_.Hint()) : QString());
  if (control_.GetColor() != kClDefault) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, qcolor(control_.GetColor()));
    p.setColor(QPalette::Base, qcolor(control_.GetColor()));
    w->setPalette(p);
    w->setAutoFillBackground(true);
  }
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, qcolor(control_.GetFont().color));
  p.setColor(QPalette::Text, qcolor(control_.GetFont().color));
  w->setPalette(p);
}

bool ControlView::eventFilter(QObject* watched, QEvent* event) {
  (void)watched;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      const uint16_t vk = virtual_key(k->key());
      const uint32_t shift = shift_state(k->modifiers());
      if (vk != 0 && control_.UserKeyDown(vk, shift) == 0) return true;
      const QString t = k->text();
      if (!t.isEmpty() && (t[0].isPrint() || t[0] == QLatin1Char('\r') || t[0] == QChar(8))) {
        const char32_t ch = t[0] == QLatin1Char('\r') ? U'\r' : char32_t(t.toUcs4().value(0));
        const char32_t left = control_.UserKeyPress(ch);
        if (model_types() && (t[0].isPrint() || ch == 8 || (ch == U'\r' && multiline()))) return true;  // the model's
        if (left == 0) return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (uint16_t vk = virtual_key(k->key())) control_.UserKeyUp(vk, shift_state(k->modifiers()));
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      control_.UserMouseDown(button(m->button()), shift_state(m->modifiers(), m->buttons()), p.x(), p.y());
      if (m->button() == Qt::RightButton && control_.GetPopupMenu() != nullptr) {
        control_.UserContextMenu(p.x(), p.y());
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      control_.UserMouseUp(button(m->button()), shift_state(m->modifiers(), m->buttons()), p.x(), p.y());
      return false;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      control_.UserMouseMove(shift_state(m->modifiers(), m->buttons()), p.x(), p.y());
      return false;
    }
    case QEvent::FocusIn: control_.UserFocus(); return false;
    default: return false;
  }
}

void show_popup(QWidget& owner, PopupMenu& menu) {
  QMenu m(&owner);
  std::map<QAction*, MenuItem*> actions;
  for (MenuItem* item : menu.Items()) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      m.addSeparator();
      continue;
    }
    QAction* a = m.addAction(qtext(item->Caption()));
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    actions[a] = item;
  }
  QAction* chosen = m.exec(QCursor::pos());
  if (chosen != nullptr && actions.count(chosen) != 0) menu.UserChoose(actions[chosen]);
}

std::unique_ptr<ControlView> make_view(FormView& form, Control& control, QWidget* parent) {
  switch (control.kind()) {
    case ControlKind::Label: return std::make_unique<LabelView>(form, static_cast<Label&>(control), parent);
    case ControlKind::Button: return std::make_unique<ButtonView>(form, static_cast<Button&>(control), parent);
    case ControlKind::CheckBox:
      return std::make_unique<CheckView<QCheckBox>>(form, static_cast<CheckBox&>(control), parent);
    case ControlKind::RadioButton:
      return std::make_unique<CheckView<QRadioButton>>(form, static_cast<CheckBox&>(control), parent);
    case ControlKind::Edit:
    case ControlKind::NumberEdit: return std::make_unique<EditView>(form, static_cast<Edit&>(control), parent);
    case ControlKind::ComboBox:
    case ControlKind::HistoryCombo:
      return std::make_unique<ComboView>(form, static_cast<ComboBox&>(control), parent);
    case ControlKind::UpDown: return std::make_unique<UpDownView>(form, static_cast<UpDown&>(control), parent);
    case ControlKind::TrackBar: return std::make_unique<TrackBarView>(form, static_cast<TrackBar&>(control), parent);
    case ControlKind::ProgressBar:
      return std::make_unique<ProgressView>(form, static_cast<ProgressBar&>(control), parent);
    case ControlKind::PageControl:
      return std::make_unique<PageControlView>(form, static_cast<PageControl&>(control), parent);
    case ControlKind::TabSheet: {
      auto* pc = static_cast<PageControlView*>(form.view_of(control.parent()));
      if (pc == nullptr) return nullptr;
      return std::make_unique<TabSheetView>(form, static_cast<TabSheet&>(control), pc->add_page(static_cast<TabSheet&>(control)));
    }
    case ControlKind::GroupBox: return std::make_unique<GroupBoxView>(form, control, parent);
    case ControlKind::Panel: return std::make_unique<PanelView>(form, static_cast<Panel&>(control), parent);
    case ControlKind::Bevel: return std::make_unique<BevelView>(form, static_cast<Bevel&>(control), parent);
    case ControlKind::Splitter: return std::make_unique<SplitterView>(form, static_cast<Splitter&>(control), parent);
    case ControlKind::StringGrid:
    case ControlKind::Memo:
    case ControlKind::CodeMemo:
    case ControlKind::MultiLevelProgressBar: return make_data_view(form, control, parent);
    default: return nullptr;  // timers, menus, dialogs, undo: nothing to show
  }
}

}  // namespace crvn::forms::qt
