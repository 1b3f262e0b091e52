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

#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {

namespace {
int g_argc = 1;
char g_arg0[] = "crvn2";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

QtUiLoop* QtUiLoop::open() {
  if (QCoreApplication* host = QCoreApplication::instance()) {
    // The host runs Qt: its GUI thread serves the windows. The loop goes
    // with the host's application and is made on its thread (Qt objects
    // are made and parented on the thread they live in).
    if (QThread::currentThread() == host->thread()) {
      auto* loop = new QtUiLoop(nullptr);
      loop->setParent(host);
      context().attach_host_loop(loop, std::this_thread::get_id());
      return loop;
    }
    if (context().no_wait) return nullptr;
    struct Made {
      QtUiLoop* loop;
      std::thread::id id;
    };
    auto promise = std::make_shared<std::promise<Made>>();
    std::future<Made> f = promise->get_future();
    QMetaObject::invokeMethod(
        host,
        [promise, host] {
          auto* loop = new QtUiLoop(nullptr);
          loop->setParent(host);
          promise->set_value(Made{loop, std::this_thread::get_id()});
        },
        Qt::QueuedConnection);
    // A host whose GUI thread does not run its loop gets no windows.
    if (f.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return nullptr;
    const Made made = f.get();
    context().attach_host_loop(made.loop, made.id);
    return made.loop;
  }
  // QApplication sets the C locale from the environment: the host's is
  // put back at once (its printf and strtod must keep their decimal point).
  const char* host_locale = std::setlocale(LC_ALL, nullptr);
  const std::string saved = host_locale != nullptr ? host_locale : "C";
  auto* app = new QApplication(g_argc, g_argv);
  std::setlocale(LC_ALL, saved.c_str());
  app->setQuitOnLastWindowClosed(false);
  auto* loop = new QtUiLoop(app);
  // What Qt makes on its first use while it serves events has its
  // destructor registered with the exit: the library's exit handler moves
  // in front of it each time the loop goes idle.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, loop, [] {
      if (context().refresh_exit_handler != nullptr) context().refresh_exit_handler();
    });
  }
  context().attach_loop(loop);
  return loop;
}

QtUiLoop::QtUiLoop(QApplication* own) : own_(own), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { serve(); });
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

void QtUiLoop::run() {
  serve();
  if (own_ != nullptr) own_->exec();
}

void QtUiLoop::quit() {
  if (own_ != nullptr) {
    // exit(), not quit(): quit() first asks every top-level window to close
    // and gives up when one refuses (a view whose form is already gone,
    // deleted later), which would leave the loop running at unload.
    own_->exit(0);
    return;
  }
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
  // to serve meanwhile).
  QMetaObject::invokeMethod(this, [this] { timer_->stop(); }, Qt::QueuedConnection);
}

void QtUiLoop::finish() {
  timer_->stop();
  // Windows are gone; the application ends cleanly on its own thread.
  delete own_;
  own_ = nullptr;
}

}  // namespace crvn::forms::qt

namespace crvn::forms::qt {

void QtUiLoop::before_exit() {
  timer_->stop();
  // The pixmap cache's timer lives on this thread, and the exit destroys
  // the cache from its own.
  QPixmapCache::clear();
}

}  // namespace crvn::forms::qt
