// The UI thread's work served from the Qt event loop.
#include "forms/qt/qt_loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPixmapCache>
#include <QThread>
#include <chrono>
#include <clocale>
#include <string>
#include <future>
#include <memory>
#include <mutex>

#include "forms/qt/qt_module.h"
#include "forms/qt/qt_own_application.h"

namespace crvn::forms::qt {


QtUiLoop* QtUiLoop::open() {
  QCoreApplication* app = QCoreApplication::instance();
  const bool own = app == nullptr || app == own_application_if_made();
  if (app == nullptr) app = own_application(context().unload_begun);
  if (app == nullptr) return nullptr;
  // The loop goes with the application and is made on its thread (Qt
  // objects are made and parented on the thread they live in).
  if (QThread::currentThread() == app->thread()) {
    load_image_plugins();
    auto* loop = new QtUiLoop(own);
    loop->setParent(app);
    context().attach_host_loop(loop, std::this_thread::get_id());
    return loop;
  }
  if (context().no_wait) return nullptr;
  struct Made {
    QtUiLoop* loop;
    std::thread::id id;
  };
  // The loop is made only while its caller still waits for it: one made
  // after the caller gave up would call into a library that may be gone.
  struct Request {
    std::mutex mu;
    bool abandoned = false;
    std::promise<Made> made;
  };
  auto request = std::make_shared<Request>();
  std::future<Made> f = request->made.get_future();
  QMetaObject::invokeMethod(
      app,
      [request, app, own] {
        load_image_plugins();
        std::lock_guard<std::mutex> lock(request->mu);
        if (request->abandoned) return;
        auto* loop = new QtUiLoop(own);
        loop->setParent(app);
        request->made.set_value(Made{loop, std::this_thread::get_id()});
      },
      Qt::QueuedConnection);
  // A host whose GUI thread does not run its loop gets no windows.
  if (f.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
    std::lock_guard<std::mutex> lock(request->mu);
    if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      request->abandoned = true;
      return nullptr;
    }
  }
  const Made made = f.get();
  context().attach_host_loop(made.loop, made.id);
  return made.loop;
}

QtUiLoop::QtUiLoop(bool own) : own_(own), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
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

void QtUiLoop::before_exit() {
  timer_->stop();
  // The pixmap cache's timer lives on this thread, and the exit destroys
  // the cache from its own.
  QPixmapCache::clear();
  if (own_) own_application_parked();
}

}  // namespace crvn::forms::qt
