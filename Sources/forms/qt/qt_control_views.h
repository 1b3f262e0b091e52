// One view per control kind. A view owns one widget, mirrors its control
// (sync: everything; mirror: what changed; the caller blocks the widget's
// signals meanwhile) and turns the widget's user signals into the control's
// User* entry points. make_view picks the view for a control's kind; the
// non-visual kinds (timers, menus, file dialogs) get none.
#pragma once
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "forms/controls/control.h"

namespace crvn::forms {
class PopupMenu;
}

namespace crvn::forms::qt {

class FormView;

class ControlView : public QObject {
 public:
  ControlView(FormView& form, Control& control, QWidget* widget);
  ~ControlView() override;

  QWidget* widget() const { return widget_; }
  // Where the control's children are placed (the widget itself, a tab's
  // page...).
  virtual QWidget* container() { return widget_; }
  void sync();
  virtual void mirror(Change what);
  // A mouse button pressed on the widget will not see its release (the
  // window went away, another window or a popup took the mouse or the
  // focus): the control hears OnMouseCaptureLost, once per press.
  void release_lost();

 protected:
  // Keys and mouse buttons go to the control's entry points; a key the
  // control swallowed (or handled itself) does not reach the widget.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether typed characters are the model's to insert (edits, memos).
  virtual bool model_types() const { return false; }
  // Whether Enter is the model's too (a memo's new line).
  virtual bool multiline() const { return false; }
  // The geometry in the parent's client area (a tab page's children are
  // placed by the page).
  virtual bool placed_by_parent() const { return false; }

  FormView& form_;
  Control& control_;
  QPointer<QWidget> widget_;
  Qt::MouseButtons held_;  // pressed on the widget, not released yet
};

std::unique_ptr<ControlView> make_view(FormView& form, Control& control, QWidget* parent);
// The views of each family of kinds (null: not one of the family's kinds).
std::unique_ptr<ControlView> make_basic_view(FormView& form, Control& control, QWidget* parent);
std::unique_ptr<ControlView> make_edit_view(FormView& form, Control& control, QWidget* parent);
std::unique_ptr<ControlView> make_range_view(FormView& form, Control& control, QWidget* parent);
std::unique_ptr<ControlView> make_grid_view(FormView& form, Control& control, QWidget* parent);
std::unique_ptr<ControlView> make_memo_view(FormView& form, Control& control, QWidget* parent);
// Shows the popup menu at the pointer and reports the chosen item.
void show_popup(QWidget& owner, PopupMenu& menu);

// Qt key to the control model's virtual key code (0: none).
uint16_t virtual_key(int qt_key);
uint32_t shift_state(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton);
// The shift state of a key event.
uint32_t key_shift_state(const QKeyEvent& k);

}  // namespace crvn::forms::qt
