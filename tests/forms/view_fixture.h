// The fixture of the Qt view tests: the module opened offscreen with a
// QApplication of the test's own, as a host that runs Qt would have one; a
// form shown through the module and the widget of any of its controls.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>

#include "forms/controls/form.h"
#include "forms/qt/qt_control_views.h"
#include "forms/qt/qt_form_view.h"
#include "forms/runtime/view_host.h"
#include "forms/runtime/view_module_api.h"

namespace crvn::forms {

// The module's context as a host's test gives it: no UI thread work.
inline ViewModuleContext test_context() {
  ViewModuleContext c{};
  c.version = kViewModuleVersion;
  c.run_pending = [] { return 0; };
  c.next_due_in_ms = []() -> int64_t { return -1; };
  c.attach_loop = [](UiLoop*) {};
  c.attach_host_loop = [](UiLoop*, std::thread::id) {};
  c.register_form = [](Form*) {};
  c.unregister_form = [](Form*) {};
  c.set_file_dialog_answerer = [](FileDialogAnswerer) {};
  c.screenshot_dir = "";
  return c;
}

class Views : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "forms_view_tests";
    static char* argv[] = {arg0, nullptr};
    app_ = new QApplication(argc, argv);
    const ViewModuleContext c = test_context();
    host_ = crvn2_views_open(&c);
  }

  static void TearDownTestSuite() {
    delete app_;  // the module's loop goes with it
    app_ = nullptr;
  }

  Views() : form_("TViewForm", "ViewForm") { form_.SetClientSize(400, 300); }
  ~Views() override {
    if (host_ != nullptr) host_->destroy(form_);
  }

  // Shows the form and returns the widget of control c.
  template <class W>
  W* widget_of(Control* c) {
    host_->show(form_);
    auto* view = static_cast<qt::FormView*>(form_.view_data());
    qt::ControlView* cv = view != nullptr ? view->view_of(c) : nullptr;
    return cv != nullptr ? qobject_cast<W*>(cv->widget()) : nullptr;
  }

  // Shows the form as the active window and puts the focus on w, as a
  // user's click into it would.
  void focus(QWidget* w) {
    QWidget* window = w->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    w->setFocus(Qt::MouseFocusReason);
  }

  static void key(QWidget* w, Qt::Key k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
  }

  static inline QApplication* app_ = nullptr;
  static inline ViewHost* host_ = nullptr;
  Form form_;
};

}  // namespace crvn::forms
