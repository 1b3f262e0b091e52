// The Qt event loop as the UI thread's loop: the host's QApplication when
// the host runs one, else the module's own: made once, on a thread of the
// module's that serves every load of the library until the process ends
// (Qt keeps the thread that made the first application as its main thread:
// an application made again on another thread gets no window-system
// events). Posted work and timers of the UI thread run from Qt events.
#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "forms/runtime/ui_thread.h"

namespace crvn::forms::qt {

class QtUiLoop : public QObject, public UiLoop {
 public:
  // A loop for app, made on app's thread (Qt objects are made and
  // parented on the thread they live in); it goes with the application.
  // The caller attaches it to the library's UI thread (qt_attach.h).
  static QtUiLoop* make_here(QCoreApplication* app);

  void wake() override;
  void run() override;
  // Serves nothing from now on, and returns once the GUI thread is out of
  // the library's code (it may be unmapped next); the application and its
  // thread stay for the next load.
  void quit() override;
  // A host's loop: quit, and the library's windows orphaned (qt_orphans.h).
  void abandon() override;
  void before_exit() override;
  bool library_owned() const override { return own_; }

 private:
  explicit QtUiLoop(bool own);
  void serve();

  const bool own_;  // on the module's own Qt thread, not the host's
  QTimer* timer_;  // a child, so it moves with the loop
  std::atomic<bool> woken_{false};
  std::atomic<bool> detached_{false};  // a host's loop after the unload
  // How deep the loop's thread is in the library's code (its work, and
  // loops nested in it).
  std::mutex in_library_mu_;
  std::condition_variable out_of_library_;
  int in_library_ = 0;
};

}  // namespace crvn::forms::qt
