// The key and mouse routing every view shares, the popup menus, and the
// choice of a view for a control's kind (the kinds' views are in
// qt_basic_views, qt_edit_views, qt_range_views, qt_grid_view and
// qt_memo_view).
#include "forms/qt/qt_control_views.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "forms/controls/menu.h"
#include "forms/qt/qt_form_view.h"
#include "forms/qt/qt_module.h"
#include "forms/qt/qt_nested_loop.h"

namespace crvn::forms::qt {

// Named keys come from the table, F1 to F12 by their offset from F1, and digits and letters by
// Qt's own code, which for Key_0..Key_9 and Key_A..Key_Z is the ASCII code of '0'..'9' and
// 'A'..'Z'. Any other key gives 0, which eventFilter takes as no virtual key.
uint16_t virtual_key(int k) {
  switch (k) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab and maps to plain Tab; key_shift_state adds the Shift bit.
    case Qt::Key_Backtab: return kVkTab;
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
  // Qt numbers F1 to F12 one after another, so Key_F3 gives kVkF1 + 2.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return uint16_t(kVkF1 + (k - Qt::Key_F1));
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return uint16_t(k);
  return 0;
}

// Modifiers and the held left and right buttons go into one bit set; the middle button and Meta
// add no bit.
uint32_t shift_state(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint32_t s = 0;
  if (m & Qt::ShiftModifier) s |= kShift;
  if (m & Qt::AltModifier) s |= kAlt;
  if (m & Qt::ControlModifier) s |= kCtrl;
  if (b & Qt::LeftButton) s |= kLeftBtn;
  if (b & Qt::RightButton) s |= kRightBtn;
  return s;
}

uint32_t key_shift_state(const QKeyEvent& k) {
  // Backtab is Shift+Tab, also where the Shift is not reported with it.
  return shift_state(k.modifiers()) | (k.key() == Qt::Key_Backtab ? uint32_t(kShift) : 0u);
}

namespace {

// Right and middle keep their names; every other button, extra ones included, is reported as Left.
MouseButton button(Qt::MouseButton b) {
  return b == Qt::RightButton ? MouseButton::Right : (b == Qt::MiddleButton ? MouseButton::Middle : MouseButton::Left);
}

// The character a key types (0: none): printable text, Return, Backspace,
// and Ctrl with a letter as its control character (Ctrl+A is 1, never "a").
char32_t typed_char(const QKeyEvent& k) {
  // Ctrl together with Alt is not taken as a control chord, so such a key falls through to the
  // text path below.
  const bool ctrl = (k.modifiers() & Qt::ControlModifier) && !(k.modifiers() & Qt::AltModifier);
  // Ctrl+C gives Key_C - Key_A + 1 = 3; Ctrl with a non-letter types nothing.
  if (ctrl) return k.key() >= Qt::Key_A && k.key() <= Qt::Key_Z ? char32_t(k.key() - Qt::Key_A + 1) : 0;
  const QString t = k.text();
  if (t.isEmpty()) return 0;
  // Return and Enter both type '\r', whichever of the two line ends their text holds.
  if (t[0] == QLatin1Char('\r') || t[0] == QLatin1Char('\n')) return U'\r';
  if (t[0] == QChar(8)) return 8;
  // Only the first character counts; toUcs4 joins a surrogate pair, so a character outside the BMP
  // comes through whole. A non-printable character gives 0.
  return t[0].isPrint() ? char32_t(t.toUcs4().value(0)) : 0;
}

}  // namespace

// The filter sees the widget's events before the widget does, and mouse tracking delivers moves
// with no button held. With a popup menu, Qt sends no context-menu event, so the right press in
// eventFilter alone opens the menu.
ControlView::ControlView(FormView& form, Control& control, QWidget* widget)
    : form_(form), control_(control), widget_(widget) {
  widget_->installEventFilter(this);
  widget_->setMouseTracking(true);
  if (control.GetPopupMenu() != nullptr) widget_->setContextMenuPolicy(Qt::PreventContextMenu);
}

ControlView::~ControlView() {
  // widget_ is a QPointer and is null once the widget has been deleted first.
  if (widget_) widget_->removeEventFilter(this);
}

void ControlView::sync() {
  // With the signals blocked, values set on the widget do not come back as user input.
  const QSignalBlocker block(widget());
  for (Change c : {Change::Bounds, Change::Font, Change::Caption, Change::Items, Change::Cells, Change::Style})
    mirror(c);
}

void ControlView::mirror(Change what) {
  QWidget* w = widget();
  if (w == nullptr) return;
  (void)what;
  // A widget placed by its parent keeps the geometry and visibility its parent gives it.
  if (!placed_by_parent()) {
    const Rect& b = control_.Bounds();
    w->setGeometry(b.left, b.top, b.width, b.height);
    w->setVisible(control_.Visible());
  }
  w->setEnabled(control_.Enabled());
  w->setFont(qfont(control_.GetFont()));
  w->setToolTip(control_.ShowHint() ? qtext(control_.Hint()) : QString());
  // A default colour leaves the style's backgrounds; a set colour fills both the window and the
  // input background.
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
      const uint32_t shift = key_shift_state(*k);
      // UserKeyDown returning 0 means the control swallowed the key: no character is typed and the
      // widget never sees it.
      if (vk != 0 && control_.UserKeyDown(vk, shift) == 0) return true;
      const char32_t ch = typed_char(*k);
      if (ch == 0) return false;
      const char32_t left = control_.UserKeyPress(ch);
      // For edits and memos the model inserts the character and mirrors it back, so the widget
      // must not type it as well; Return counts only for multiline views.
      if (model_types() && (ch >= 32 || ch == 8 || (ch == U'\r' && multiline()))) return true;  // the model's
      // Otherwise the widget gets the key only when UserKeyPress left a nonzero character.
      return left == 0;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (uint16_t vk = virtual_key(k->key())) control_.UserKeyUp(vk, shift_state(k->modifiers()));
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {  // the second press of a double click is a press too
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      // The button is remembered so that its release, or the loss of it, is reported exactly once.
      held_ |= m->button();
      control_.UserMouseDown(button(m->button()), shift_state(m->modifiers(), m->buttons()), p.x(), p.y());
      // The control hears the right press first; returning true keeps the widget from acting on it
      // once the menu is open.
      if (m->button() == Qt::RightButton && control_.GetPopupMenu() != nullptr) {
        control_.UserContextMenu(p.x(), p.y());
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      if (!(held_ & m->button())) return false;  // pressed elsewhere, or its loss was reported
      held_ &= ~m->button();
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
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    // After any of these the widget may never see the release of a held button.
    case QEvent::WindowDeactivate: release_lost(); return false;
    default: return false;
  }
}

void ControlView::release_lost() {
  // Clearing held_ makes a later release fail the held_ check in eventFilter, so the control hears
  // either the release or the loss, never both.
  if (!held_) return;
  held_ = Qt::NoButton;
  control_.UserMouseCaptureLost();
}

void show_popup(QWidget& owner, PopupMenu& menu) {
  // When no nested loop is allowed, no menu is shown and nothing is chosen.
  if (!NestedLoop::allowed()) return;
  QMenu m(&owner);
  // exec returns only the QAction, so this map leads back to the model's item.
  std::map<QAction*, MenuItem*> actions;
  for (MenuItem* item : menu.Items()) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      m.addSeparator();
      continue;
    }
    QAction* a = m.addAction(qtext(item->Caption()));
    a->setEnabled(item->Enabled());
    // Only a checked item is made checkable, so an unchecked one shows no check mark.
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    actions[a] = item;
  }
  // The menu runs its own loop inside a NestedLoop, which is handed a way to close it.
  NestedLoop nested([&m] { m.close(); });
  QAction* chosen = m.exec(QCursor::pos());
  // Escape or a click outside the menu gives null, and then no item is chosen.
  if (chosen != nullptr && actions.count(chosen) != 0) menu.UserChoose(actions[chosen]);
}
std::unique_ptr<ControlView> make_view(FormView& form, Control& control, QWidget* parent) {
  // The first family whose factory returns a view wins; a factory returns null for kinds that are
  // not its own.
  for (auto make : {make_basic_view, make_edit_view, make_range_view, make_grid_view, make_memo_view}) {
    if (std::unique_ptr<ControlView> v = make(form, control, parent)) return v;
  }
  return nullptr;  // timers, menus, dialogs, undo: nothing to show
}

}  // namespace crvn::forms::qt
