// A window of the control model: caption, window class name, client size and
// position, border and stay-on-top style, modeless and modal showing with
// their events. A form is the root of its controls and carries the observer
// its view mirrors it through. Forms register themselves in the window
// registry so a window can be found by class name and caption.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls/control.h"

namespace crvn::forms {

// Modal results; a button's ModalResult ends a modal form with its value.
enum ModalResultValue : int {
  kMrNone = 0, kMrOk = 1, kMrCancel = 2, kMrAbort = 3, kMrRetry = 4, kMrIgnore = 5, kMrYes = 6, kMrNo = 7,
};

enum class CloseAction { None, Hide, Free, Minimize };
enum class BorderStyle { Sizeable, Single, Dialog, None, ToolWindow };
enum class FormPosition { Designed, ScreenCenter, DesktopCenter, OwnerFormCenter, MainFormCenter };

using CloseEvent = std::function<void(Control& sender, CloseAction& action)>;
using CloseQueryEvent = std::function<void(Control& sender, bool& can_close)>;

// A window's own icon: width x height pixels, row by row from the top, each
// 0xAARRGGBB (alpha in the high byte). Empty: the window has none of its own.
struct FormIcon {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  bool empty() const { return width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height); }
};

class Form : public Control {
 public:
  // class_name is the window class ("TTHCStatusDlg"), name the instance's
  // component name ("THCStatusDlg").
  Form(std::string class_name, std::string name);
  ~Form() override;

  const std::string& ClassName() const { return class_name_; }
  void SetCaption(const std::string& c) override;

  // The client area is the bounds' size; the position is the bounds' corner.
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition p);
  BorderStyle GetBorderStyle() const { return border_; }
  void SetBorderStyle(BorderStyle b);
  bool StayOnTop() const { return stay_on_top_; }
  void SetStayOnTop(bool s);
  // Keys typed in any control reach the form's OnKeyPress/OnKeyDown first.
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool k) { key_preview_ = k; }
  // The icon of the window's title bar and task bar entry.
  const FormIcon& Icon() const { return icon_; }
  void SetIcon(FormIcon icon);

  // Makes the form visible (OnShow when it was hidden) and brings it to the
  // front; a view appears when views are available.
  void Show();
  // Hides the form (OnHide when it was shown).
  void Hide();
  void SetVisible(bool v) override;
  // What the close box and Close() do. Modeless: OnCloseQuery may refuse;
  // OnClose gets the action Hide to change; Hide and Minimize hide the form,
  // Free hides it too (the library owns its windows and frees them at
  // unload), None leaves it open. Modal: ends the modal loop with kMrCancel.
  void Close();

  // Shows the form modally and returns its modal result: OnShow, then the
  // user's turn (the view's modal loop; a test's modal driver; nothing
  // without either), then the close handlers; a form still open after the
  // user's turn ends as a user who cancels would (kMrCancel). Runs on the UI
  // thread and returns there.
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modal_result_; }
  // A non-zero value asks a modal form to close with it; the close
  // handlers run when the modal loop takes the request (ModalStep).
  void SetModalResult(int r);
  // Ends a modal form as cancelled for good (the unload's end of every
  // dialog): a handler that sets its result back to 0 afterwards (one that
  // keeps the form open once a question it asked is answered no) or a
  // close handler that refuses no longer keeps the modal loop running.
  // Lasts until the next ShowModal. Nothing for a form that is not modal.
  void EndModal();
  // For modal loops: when a modal result is set, runs OnCloseQuery and
  // OnClose (either may refuse: the result goes back to 0). True when the
  // modal loop is over.
  bool ModalStep();

  // A window message sent or posted to the form (UI thread). The default
  // ignores it; a window that has messages of its own overrides this.
  virtual void Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) { (void)msg, (void)wparam, (void)lparam; }

  // Asks the view for a picture of the form under name (a file name
  // without extension) when pictures are being taken; nothing otherwise.
  void RequestScreenshot(const std::string& name);

  // The control with the input focus (null: none).
  Control* ActiveControl() const { return active_; }
  void set_active_control(Control* c);

  // The view mirroring this form (null: none). The view sets and clears it.
  ControlObserver* observer() const { return observer_; }
  void set_observer(ControlObserver* o) { observer_ = o; }
  // Something the view can store per form (its window object).
  void* view_data() const { return view_data_; }
  void set_view_data(void* d) { view_data_ = d; }

  // A token that expires when the form is destroyed: work posted for the
  // form carries it, so work that arrives late is dropped.
  std::weak_ptr<void> Token() const { return alive_; }

  NotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy, OnResize;
  CloseEvent OnClose;
  CloseQueryEvent OnCloseQuery;

  // ---- what the user does ----
  // The close box of the title bar.
  void UserClose() { Close(); }
  // The window became the active one (OnActivate), or stopped being it
  // (OnDeactivate).
  void UserActivate() { fire(OnActivate, static_cast<Control&>(*this)); }
  void UserDeactivate() { fire(OnDeactivate, static_cast<Control&>(*this)); }
  // The user resized the window to a client area of width x height.
  void UserResize(int width, int height);

 private:
  bool run_close_handlers();

  std::string class_name_;
  FormPosition position_ = FormPosition::Designed;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool stay_on_top_ = false;
  bool key_preview_ = false;
  FormIcon icon_;
  bool modal_ = false;
  int modal_result_ = kMrNone;
  bool modal_ended_ = false;  // EndModal: kMrCancel is final
  Control* active_ = nullptr;
  ControlObserver* observer_ = nullptr;
  void* view_data_ = nullptr;
  std::shared_ptr<char> alive_;
};

// Tests: with no view, a modal form calls driver (on the UI thread, after
// OnShow) to play the user: it may click, type and run timers; the modal
// result is read after it returns. An empty driver restores the default.
void SetModalDriverForTesting(std::function<void(Form&)> driver);

}  // namespace crvn::forms
