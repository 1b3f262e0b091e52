// The Qt event loop as the UI thread's loop: on the library's own thread a
// QApplication of the module's, or the host's QApplication when the host
// runs one. Posted work and timers of the UI thread run from Qt events.
#pragma once
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "forms/ui_thread.h"

class QApplication;

namespace crvn::forms::qt {

class QtUiLoop : public QObject, public UiLoop {
 public:
  // Finds the host's application or makes one, attaches the loop to the
  // library's UI thread; null when Qt cannot start.
  static QtUiLoop* open();

  void wake() override;
  void run() override;
  // Own application: ends its loop. The host's: serves nothing from now on,
  // and returns once the host's GUI thread is out of the library's code
  // (it may be unmapped next).
  void quit() override;
  void finish() override;
  void before_exit() override;

 private:
  explicit QtUiLoop(QApplication* own);
  void serve();

  QApplication* own_;  // null: the host's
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
