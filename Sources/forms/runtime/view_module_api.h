// The interface between the library and its view module
// (libCRVN2_views.so). The module exports one C function, the library
// dlopens the module at load and calls it on the UI thread; from then on
// the two meet only through the objects passed here and the models'
// classes, whose code the module holds a copy of. Nothing of the library is exported for
// the module.
#pragma once
#include <cstdint>
#include <thread>

#include "forms/controls/file_dialog.h"

namespace crvn::forms {

class Form;
class UiLoop;
class ViewHost;

constexpr uint32_t kViewModuleVersion = 6;

struct ViewModuleContext {
  uint32_t version;  // kViewModuleVersion
  // The library's UI thread: runs what is queued and due (on the UI thread),
  // says in how many ms the next timer is due (-1: none), and takes the
  // module's loop, run by the library's own thread (attach_loop) or by the
  // host's GUI thread ui_id (attach_host_loop).
  int (*run_pending)();
  int64_t (*next_due_in_ms)();
  void (*attach_loop)(UiLoop* loop);
  void (*attach_host_loop)(UiLoop* loop, std::thread::id ui_id);
  // The forms' view host from now on (on the application's thread, just
  // before the loop is attached).
  void (*install_view_host)(ViewHost* host);
  // The window registry, for the module's copy of the form code.
  void (*register_form)(Form* form);
  void (*unregister_form)(Form* form);
  // File dialogs are answered by the module's dialogs from now on.
  void (*set_file_dialog_answerer)(FileDialogAnswerer answerer);
  // Where pictures of the windows go ("" or null: no pictures).
  const char* screenshot_dir;
  // The library's own UI thread, when idle: the library's exit handler
  // moves in front of the destructors registered by then.
  void (*refresh_exit_handler)();
  // Within the library's load: opening may not wait for another thread.
  // The loop may then be attached later, on the application's thread (see
  // crvn2_views_open).
  bool no_wait;
  // The host links Qt: with no application yet it makes its own later,
  // and the module makes none of its own.
  bool host_uses_qt;
  // The UI thread enters and leaves an event loop nested in a handler (a
  // modal dialog, a message box, a file dialog, a popup menu); the unload
  // waits until it left the last one before it destroys any window.
  void (*enter_nested_loop)();
  void (*leave_nested_loop)();
  // The unload has begun: a wait of the opening (for the application
  // being made) ends as if Qt could not start.
  bool (*unload_begun)();
};

}  // namespace crvn::forms

// Opens the views: makes (or finds, when the host runs one) the Qt
// application, installs the view host and attaches its loop to the UI
// thread (install_view_host, attach_host_loop, on the application's
// thread) and returns the view host; null when Qt cannot start or its application
// cannot hold widgets (a QCoreApplication or a QGuiApplication: said once
// on stderr). With no_wait the loop may be left pending, attached later on
// the application's thread as soon as it runs events (the module's own
// application once made; the host's once its loop runs, or once the host
// made it); the view host is returned all the same.
extern "C" crvn::forms::ViewHost* crvn2_views_open(const crvn::forms::ViewModuleContext* context);
using Crvn2ViewsOpen = crvn::forms::ViewHost* (*)(const crvn::forms::ViewModuleContext*);
// Outside the load, while the loop is pending: attaches it now on the
// application's thread, else waits for it (for the module's own
// application until it is made, then at most 2 s). True when attached;
// false gives the attachment up (the windows stay models).
extern "C" bool crvn2_views_settle();
using Crvn2ViewsSettle = bool (*)();
// Unload: a pending attachment is given up (one being made is finished
// first). True when the loop is attached.
extern "C" bool crvn2_views_cancel();
using Crvn2ViewsCancel = bool (*)();
// Process exit: the module's own application, when it is being made, is
// waited for, and its thread leaves Qt (parks) before the exit destroys
// Qt's globals.
extern "C" void crvn2_views_exit();
using Crvn2ViewsExit = void (*)();
