// Building a form's widgets from its controls and keeping them in step.
#include "forms/qt/qt_form_view.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMoveEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QPushButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "forms/controls/basic_controls.h"
#include "forms/controls/edits.h"
#include "forms/controls/menu.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {

FormView::FormView(Form& form) : QWidget(nullptr), form_(form) {
  // The host's application ends with its own last window, not with ours.
  setAttribute(Qt::WA_QuitOnClose, false);
  form_.set_view_data(this);
  form_.set_observer(this);
  mirror_form(Change::Style);
  for (auto& c : form_.children()) build(*c, this);
  sync_all();
}

FormView::~FormView() {
  form_.set_observer(nullptr);
  form_.set_view_data(nullptr);
  views_.clear();  // the widgets go with this window
}

void FormView::build(Control& c, QWidget* parent) {
  if (views_.count(&c) != 0) return;
  std::unique_ptr<ControlView> view = make_view(*this, c, parent);
  QWidget* container = parent;
  if (view) {
    container = view->container();
    views_[&c] = std::move(view);
  }
  for (auto& child : c.children()) build(*child, container != nullptr ? container : parent);
}

void FormView::build_children(Control& c) {
  ControlView* v = view_of(&c);
  QWidget* container = v != nullptr ? v->container() : (&c == &form_ ? this : nullptr);
  if (container == nullptr) return;
  for (auto& child : c.children()) build(*child, container);
}

ControlView* FormView::view_of(Control* c) {
  auto it = views_.find(c);
  return it == views_.end() ? nullptr : it->second.get();
}

void FormView::sync_all() {
  mirror_form(Change::Caption);
  for (auto& [c, v] : views_) v->sync();
}

QPoint OnScreen(QPoint wanted, QSize frame) {
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return wanted;
  const QRect area = screen->availableGeometry();
  // Along one axis: as little a move as brings [at, at + length) into the
  // area, its start first when it is longer than the area.
  auto fit = [](int at, int length, int first, int room) { return std::max(first, std::min(at, first + room - length)); };
  return {fit(wanted.x(), frame.width(), area.left(), area.width()),
          fit(wanted.y(), frame.height(), area.top(), area.height())};
}

namespace {
// The offscreen platform has no stacking to change.
bool can_raise() { return QGuiApplication::platformName() != QStringLiteral("offscreen"); }
}  // namespace

void FormView::show_window() {
  mirror_form(Change::Bounds);
  fit_when_framed_ = !isVisible();
  show();
  // Rendered once before the caller goes on: Qt makes what painting this
  // window needs on its first use, and the library's exit handler must
  // come after that (see platform/exit_handler.h).
  (void)grab();
  if (can_raise()) {
    raise();
    activateWindow();
  }
  focus_active_control();
}

void FormView::focus_active_control() {
  ControlView* v = view_of(form_.ActiveControl());
  if (v != nullptr && v->widget() != nullptr && !v->widget()->hasFocus()) v->widget()->setFocus(Qt::OtherFocusReason);
}

void FormView::mirror_form(Change what) {
  mirroring_ = true;
  setWindowTitle(qtext(form_.Caption()));
  setFont(qfont(form_.GetFont()));
  if (form_.GetColor() != kClDefault) {
    QPalette p = palette();
    p.setColor(QPalette::Window, qcolor(form_.GetColor()));
    setPalette(p);
    setAutoFillBackground(true);
  }
  if (what == Change::Style) {
    const FormIcon& icon = form_.Icon();
    if (icon.empty()) {
      if (testAttribute(Qt::WA_SetWindowIcon)) setWindowIcon(QIcon());  // the host's again
    } else {
      const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width, icon.height,
                         icon.width * 4, QImage::Format_ARGB32);
      setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
  }
  if (what == Change::Style || what == Change::Caption) {
    Qt::WindowFlags flags = Qt::Window;
    if (form_.GetBorderStyle() == BorderStyle::None) flags |= Qt::FramelessWindowHint;
    if (form_.GetBorderStyle() == BorderStyle::Dialog) flags = Qt::Dialog;
    if (form_.GetBorderStyle() == BorderStyle::ToolWindow) flags = Qt::Tool;
    if (form_.StayOnTop()) flags |= Qt::WindowStaysOnTopHint;
    if (flags != windowFlags()) {
      const bool shown = isVisible();
      setWindowFlags(flags);
      if (shown) show();
    }
  }
  resize(form_.ClientWidth(), form_.ClientHeight());
  QPoint wanted(form_.Left(), form_.Top());
  if (form_.Position() != FormPosition::Designed) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      wanted = s->availableGeometry().center() - QPoint(form_.ClientWidth() / 2, form_.ClientHeight() / 2);
    }
  }
  // The frame's size: the window's, plus the decorations once the window
  // manager has put them around it.
  move(OnScreen(wanted, size() + (frameGeometry().size() - geometry().size())));
  mirroring_ = false;
}

void FormView::control_changed(Control& control, Change what) {
  if (&control == &form_) {
    if (what == Change::Modal && modal_loop_ != nullptr && form_.ModalResult() != kMrNone) modal_loop_->quit();
    if (what == Change::Children) build_children(form_);
    if (what == Change::Show && can_raise()) {
      raise();
      activateWindow();
    }
    if (what == Change::Visible && !form_.Visible()) hide();
    if (what == Change::Focus && isVisible()) focus_active_control();
    if (what == Change::Caption || what == Change::Style || what == Change::Bounds || what == Change::Font ||
        what == Change::Color) {
      mirror_form(what);
    }
    return;
  }
  if (what == Change::Children) build_children(control);
  if (control.kind() == ControlKind::PopupMenu && what == Change::Show) {
    show_popup(*this, static_cast<PopupMenu&>(control));
    return;
  }
  if (ControlView* v = view_of(&control)) {
    const QSignalBlocker block(v->widget());
    v->mirror(what);
  }
}

void FormView::control_destroyed(Control& control) {
  if (&control == &form_) return;
  auto it = views_.find(&control);
  if (it == views_.end()) return;
  // The widget goes with its control: left in the window it would paint
  // (a picture at unload) from a control that is gone. Later, as this may
  // run in one of the widget's own handlers. The view goes first: what the
  // hiding sets off in the widget reaches no view of the dead control.
  const QPointer<QWidget> w = it->second->widget();
  views_.erase(it);
  if (w) {
    w->hide();
    w->deleteLater();
  }
}

void FormView::closeEvent(QCloseEvent* event) {
  // The close box: the model decides (a closed single instance hides, a
  // modal dialog ends, OnCloseQuery may refuse), and the model's Hide hides
  // the window.
  if (event->spontaneous()) {
    event->ignore();
    form_.UserClose();
    return;
  }
  // A close from the application (the host's quit or closeAllWindows):
  // handled as the window's own close, and never refused, so the library's
  // windows do not keep the host's application alive.
  form_.UserClose();
  if (!form_.Modal() && form_.Visible()) form_.Hide();
  event->accept();
}

void FormView::release_lost() {
  for (auto& [c, v] : views_) v->release_lost();
}

void FormView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      active_ = true;
      form_.UserActivate();
    } else if (active_) {
      active_ = false;
      release_lost();
      form_.UserDeactivate();
    }
  } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    release_lost();
  }
}

void FormView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  release_lost();
  // Unmapped by the window manager (minimised, taken away): no longer the
  // active window, whether or not the platform says so.
  if (event->spontaneous() && active_) {
    active_ = false;
    form_.UserDeactivate();
  }
}

namespace {

// The first shown, enabled button of the form marked default (or cancel).
Button* marked_button(Control& c, bool cancel) {
  for (auto& child : c.children()) {
    if (!child->Visible() || !child->Enabled()) continue;
    if (child->kind() == ControlKind::Button) {
      auto* b = static_cast<Button*>(child.get());
      if (cancel ? b->Cancel() : b->Default()) return b;
    }
    if (Button* b = marked_button(*child, cancel)) return b;
  }
  return nullptr;
}

}  // namespace

const Edit* FormView::focused_edit() const {
  const QWidget* focus = focusWidget();
  for (const auto& [c, v] : views_) {
    if (focus != nullptr && v->widget() == focus &&
        (c->kind() == ControlKind::Edit || c->kind() == ControlKind::NumberEdit)) {
      return static_cast<const Edit*>(c);
    }
  }
  return nullptr;
}

void FormView::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (escape || enter) {
    // A focused button takes Return itself (it is the one pressed); an
    // edit has reported its Return (editingFinished) before it let it by.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); enter && button != nullptr) {
      button->click();
      return;
    }
    // An edit that passes Return on: the focus moves as with Tab.
    if (const Edit* edit = focused_edit(); enter && edit != nullptr && edit->ReturnIsTab()) {
      focusNextChild();
      return;
    }
    if (Button* b = marked_button(form_, escape)) {
      b->UserClick();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void FormView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager frames a window after it is mapped: the first move
  // that shows the frame's size fits the window again, once, with its
  // decorations (a later move is the user's, and stays).
  if (!fit_when_framed_ || !isVisible()) return;
  const QRect frame = frameGeometry();
  if (frame.size() == size()) return;
  fit_when_framed_ = false;
  const QPoint at = OnScreen(frame.topLeft(), frame.size());
  if (at != frame.topLeft()) move(at);
}

void FormView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!mirroring_ && isVisible()) form_.UserResize(width(), height());
}

}  // namespace crvn::forms::qt
