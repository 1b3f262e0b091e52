// Forms: showing, hiding, closing, the modal loop and its headless end.
#include "forms/controls/form.h"

#include <mutex>
#include <utility>

#include "forms/runtime/view_host.h"
#include "forms/runtime/window_registry.h"

namespace crvn::forms {
namespace {

std::mutex& driver_mu() {
  static std::mutex mu;
  return mu;
}

std::function<void(Form&)>& modal_driver() {
  static std::function<void(Form&)> driver;
  return driver;
}

}  // namespace

void SetModalDriverForTesting(std::function<void(Form&)> driver) {
  std::lock_guard<std::mutex> lock(driver_mu());
  modal_driver() = std::move(driver);
}

Form::Form(std::string class_name, std::string name)
    : Control(ControlKind::Form, std::move(name)), class_name_(std::move(class_name)), alive_(std::make_shared<char>(0)) {
  init_visible(false);
  register_form(this);
}

Form::~Form() {
  alive_.reset();  // work posted for this form is dropped from now on
  unregister_form(this);
  fire(OnDestroy, static_cast<Control&>(*this));
  destroy_children();
  if (observer_ != nullptr) observer_->control_destroyed(*this);
  // The view host also pictures a window that never got a view.
  if (ViewHost* v = loaded_view_host()) v->destroy(*this);
  observer_ = nullptr;
}

void Form::SetCaption(const std::string& c) { Control::SetCaption(c); }

void Form::SetPosition(FormPosition p) {
  if (p == position_) return;
  position_ = p;
  changed(Change::Style);
}

void Form::SetBorderStyle(BorderStyle b) {
  if (b == border_) return;
  border_ = b;
  changed(Change::Style);
}

void Form::SetStayOnTop(bool s) {
  if (s == stay_on_top_) return;
  stay_on_top_ = s;
  changed(Change::Style);
}

void Form::SetIcon(FormIcon icon) {
  icon_ = std::move(icon);
  changed(Change::Style);
}

void Form::SetVisible(bool v) {
  if (v == Visible()) return;
  Control::SetVisible(v);
  if (v) {
    if (ViewHost* h = view_host()) h->show(*this);
    fire(OnShow, static_cast<Control&>(*this));
  } else {
    if (ViewHost* h = view_host()) h->hide(*this);
    fire(OnHide, static_cast<Control&>(*this));
  }
}

void Form::Show() {
  if (!Visible()) {
    SetVisible(true);
    return;
  }
  changed(Change::Show);  // already shown: to the front
  if (ViewHost* h = view_host()) h->show(*this);
}

void Form::Hide() { SetVisible(false); }

void Form::Close() {
  if (modal_) {
    SetModalResult(kMrCancel);
    return;
  }
  bool can_close = true;
  fire(OnCloseQuery, static_cast<Control&>(*this), can_close);
  if (!can_close) return;
  CloseAction action = CloseAction::Hide;
  fire(OnClose, static_cast<Control&>(*this), action);
  if (action != CloseAction::None) Hide();
}

void Form::SetModalResult(int r) {
  if (modal_ended_) r = kMrCancel;
  if (r == modal_result_) return;
  modal_result_ = r;
  changed(Change::Modal);
}

void Form::EndModal() {
  if (!modal_) return;
  modal_ended_ = true;
  SetModalResult(kMrCancel);
}

bool Form::run_close_handlers() {
  bool can_close = true;
  fire(OnCloseQuery, static_cast<Control&>(*this), can_close);
  if (!can_close) return false;
  CloseAction action = CloseAction::Hide;
  fire(OnClose, static_cast<Control&>(*this), action);
  return action != CloseAction::None;
}

bool Form::ModalStep() {
  if (!modal_) return true;
  if (modal_result_ == kMrNone) return false;
  if (run_close_handlers() || modal_ended_) return true;
  modal_result_ = kMrNone;  // refused: the dialog stays open
  return false;
}

int Form::ShowModal() {
  if (modal_) return kMrCancel;  // already in its modal loop
  modal_ = true;
  modal_ended_ = false;
  modal_result_ = kMrNone;
  changed(Change::Modal);
  Hide();  // a modal showing always starts from hidden (OnShow runs)
  SetVisible(true);
  std::function<void(Form&)> driver;
  {
    std::lock_guard<std::mutex> lock(driver_mu());
    driver = modal_driver();
  }
  bool done = false;
  if (driver) {
    driver(*this);
    done = ModalStep();
  } else if (ViewHost* h = view_host()) {
    done = h->run_modal(*this);
  }
  if (!done) {
    // Nobody to answer (or the user's turn ended with the form open): it
    // ends as a user who cancels would, whatever the close handlers say.
    modal_result_ = kMrCancel;
    run_close_handlers();
  }
  const int result = modal_result_;
  modal_ = false;
  modal_ended_ = false;
  Hide();
  changed(Change::Modal);
  return result;
}

void Form::RequestScreenshot(const std::string& name) {
  if (ViewHost* h = view_host()) h->screenshot(*this, name);
}

void Form::set_active_control(Control* c) {
  if (c == active_) return;
  active_ = c;
  changed(Change::Focus);
}

void Form::UserResize(int width, int height) {
  if (width == Width() && height == Height()) return;
  SetClientSize(width, height);
  fire(OnResize, static_cast<Control&>(*this));
}

}  // namespace crvn::forms
