// The window of one form: a top-level widget whose tree of widgets is built
// from the form's controls (one view per control kind, qt_control_views.h),
// kept in step with the model through the form's observer. The window
// reports the close box, moves and resizes to the model.
#pragma once
#include <QWidget>
#include <map>
#include <memory>

#include "forms/controls/form.h"

class QEventLoop;

namespace crvn::forms {
class Edit;
}

namespace crvn::forms::qt {

class ControlView;

// Where a window whose frame (of that size) the model places at wanted
// goes: there when the frame fits on the screen under that point (the
// primary screen when it is on none), else moved as little as brings it
// fully onto that screen's free area, its top-left corner first when it is
// larger than the screen.
QPoint OnScreen(QPoint wanted, QSize frame);

class FormView : public QWidget, public ControlObserver {
 public:
  explicit FormView(Form& form);
  ~FormView() override;

  Form& form() { return form_; }
  // Shows the window at the model's place and brings it to the front.
  void show_window();
  // Re-reads every control (before a picture).
  void sync_all();
  void set_modal_loop(QEventLoop* loop) { modal_loop_ = loop; }
  // The view of a control (null: none yet).
  ControlView* view_of(Control* c);
  // Builds the views of c's children that have none yet.
  void build_children(Control& c);

  void control_changed(Control& control, Change what) override;
  void control_destroyed(Control& control) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Activation, minimising and hiding: a press on a control loses its
  // release, and the form hears OnActivate/OnDeactivate.
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Return and Escape that no control took press the default and the
  // cancel button.
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void mirror_form(Change what);
  // Gives the keyboard focus to the control the model made active (none
  // set: Qt's first control in the tab chain keeps it).
  void focus_active_control();
  void release_lost();
  void build(Control& c, QWidget* parent);
  // The edit that holds the focus (null: none).
  const Edit* focused_edit() const;

  Form& form_;
  std::map<Control*, std::unique_ptr<ControlView>> views_;
  QEventLoop* modal_loop_ = nullptr;
  bool mirroring_ = false;
  bool active_ = false;  // the active window, as last told to the form
  bool fit_when_framed_ = false;  // shown, and not yet fitted with its frame
};

}  // namespace crvn::forms::qt
