// The UI thread's work served from the Qt event loop.
#include "forms/qt/qt_loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPixmapCache>
#include <QThread>
#include <chrono>

#include "forms/qt/qt_module.h"
#include "forms/qt/qt_orphans.h"
#include "forms/qt/qt_own_application.h"

namespace crvn::forms::qt {

QtUiLoop* QtUiLoop::make_here(QCoreApplication* app) {
  auto* loop = new QtUiLoop(app == own_application_if_made());
  loop->setParent(app);
  return loop;
}

QtUiLoop::QtUiLoop(bool own) : own_(own), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  // In a host's application the unload may have to leave its windows to a
  // GUI thread that does not come back in time.
  if (!own_) install_orphan_hook();
  QObject::connect(timer_, &QTimer::timeout, this, [this] { serve(); });
  if (own_) {
    // What Qt makes on its first use while it serves events has its
    // destructor registered with the exit: the library's exit handler
    // moves in front of it each time the loop goes idle.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        std::lock_guard<std::mutex> lock(in_library_mu_);
        if (!detached_.load() && context().refresh_exit_handler != nullptr) context().refresh_exit_handler();
      });
    }
  }
}

void QtUiLoop::wake() {
  if (woken_.exchange(true)) return;
  QMetaObject::invokeMethod(this, [this] { serve(); }, Qt::QueuedConnection);
}

void QtUiLoop::serve() {
  {
    std::lock_guard<std::mutex> lock(in_library_mu_);
    if (detached_.load()) return;  // the library is gone: nothing of it is called
    ++in_library_;
  }
  woken_.store(false);
  context().run_pending();
  const int64_t due = context().next_due_in_ms();
  {
    std::lock_guard<std::mutex> lock(in_library_mu_);
    --in_library_;
  }
  out_of_library_.notify_all();
  if (detached_.load()) return;
  if (due < 0) {
    timer_->stop();
  } else {
    timer_->start(int(due > 1000000 ? 1000000 : due));
  }
}

void QtUiLoop::run() { serve(); }

void QtUiLoop::quit() {
  std::unique_lock<std::mutex> lock(in_library_mu_);
  detached_.store(true);
  if (QThread::currentThread() == thread()) {
    timer_->stop();
    return;
  }
  // The host's GUI thread may still be returning from the library's work
  // (the unload's last step, a modal loop it ended): wait until it is back
  // here, within the UI thread's own unload budget.
  out_of_library_.wait_for(lock, std::chrono::seconds(2), [this] { return in_library_ == 0; });
  // The timer belongs to the GUI thread: stopped there (it finds nothing
  // to serve meanwhile), and the loop goes with it.
  lock.unlock();  // the GUI thread takes it at every idle
  auto stop_here = [this] {
    timer_->stop();
    deleteLater();
  };
  if (own_) {
    settle_own_application(stop_here);
  } else {
    QMetaObject::invokeMethod(this, stop_here, Qt::QueuedConnection);
  }
}

}  // namespace crvn::forms::qt

namespace crvn::forms::qt {

void QtUiLoop::abandon() {
  quit();
  if (!own_) orphan_windows();
}

void QtUiLoop::before_exit() {
  timer_->stop();
  // The pixmap cache's timer lives on this thread, and the exit destroys
  // the cache from its own.
  QPixmapCache::clear();
  if (own_) own_application_parked();
}

}  // namespace crvn::forms::qt
