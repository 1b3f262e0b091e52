// The loop attached now, later on the application's thread, or not at all.
#include "forms/qt/qt_attach.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "forms/qt/qt_loop.h"
#include "forms/qt/qt_module.h"
#include "forms/qt/qt_own_application.h"

namespace crvn::forms::qt {

namespace {

// How long a thread other than the application's waits for its loop to
// take the attachment.
constexpr auto kLoopAnswer = std::chrono::seconds(2);

enum class State { idle, pending, attached, refused };

// The attachment of the current load. The lock is held while the loop is
// handed to the library, so a cancel returns before or after, never during.
std::mutex g_mu;
std::condition_variable g_cv;
State g_state = State::idle;

// On the application's thread: the pending attachment is made.
void attach_here(QCoreApplication* app) {
  // Qt loads its image plugins the first time a window looks for an icon.
  // Loaded here, in the module's code and before any window of the
  // library's: loaded later, under a window's work, while the host unloads
  // the library (the loader's lock held, the unload waiting for this
  // thread), the two would wait for each other. Not under the lock: a
  // cancel from the unload takes it.
  if (qobject_cast<QGuiApplication*>(app) != nullptr) load_image_plugins();
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_state != State::pending) return;
  if (holds_widgets(app)) {
    install_views();  // before the loop runs the library's first work
    context().attach_host_loop(QtUiLoop::make_here(app), std::this_thread::get_id());
    g_state = State::attached;
  } else {
    g_state = State::refused;
  }
  g_cv.notify_all();
}

void post_attach(QCoreApplication* app) {
  QMetaObject::invokeMethod(app, [app] { attach_here(app); }, Qt::QueuedConnection);
}

// Called from the constructor of the host's application (a Qt start-up
// routine): the attachment is made once its loop runs.
void on_host_application() {
  if (QCoreApplication* app = QCoreApplication::instance()) post_attach(app);
}

bool on_thread_of(QCoreApplication* app) { return QThread::currentThread() == app->thread(); }

// Waits until the attachment is no longer pending: the module's own
// application first until it is made, then its loop at most kLoopAnswer.
// One not made by then is given up.
bool wait_attached() {
  if (own_application_if_started(context().unload_begun) == nullptr && QCoreApplication::instance() == nullptr)
    return false;
  std::unique_lock<std::mutex> lock(g_mu);
  g_cv.wait_for(lock, kLoopAnswer, [] { return g_state != State::pending; });
  if (g_state == State::pending) g_state = State::idle;
  return g_state == State::attached;
}

}  // namespace

bool holds_widgets(QCoreApplication* app) {
  if (qobject_cast<QApplication*>(app) != nullptr) return true;
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    std::fprintf(stderr,
                 "CRVN2: the host's Qt application is a %s, which cannot hold widgets: the library's windows do "
                 "not open in this process (dialogs end as cancelled, messages go to stderr)\n",
                 app->metaObject()->className());
  }
  return false;
}

Attach open_loop(bool no_wait, bool host_uses_qt) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && !holds_widgets(app)) return Attach::refused;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_state = State::pending;
  }
  if (app == nullptr && host_uses_qt) {
    // The host makes its application later: a start-up routine of Qt's
    // hears of it (registered once; Qt keeps it for every application).
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPreRoutine(&on_host_application); });
    if (QCoreApplication* made = QCoreApplication::instance()) post_attach(made);  // made meanwhile
    return Attach::pending;
  }
  if (app == nullptr && no_wait) {
    if (start_own_application(&attach_here)) return Attach::pending;
    cancel_loop();
    return Attach::refused;
  }
  if (app == nullptr) app = own_application(context().unload_begun);
  if (app == nullptr) {
    cancel_loop();
    return Attach::refused;
  }
  if (on_thread_of(app)) {
    attach_here(app);
  } else {
    post_attach(app);
    if (no_wait) return Attach::pending;
    wait_attached();
  }
  std::lock_guard<std::mutex> lock(g_mu);
  return g_state == State::attached ? Attach::attached : Attach::refused;
}

bool settle_loop() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_state != State::pending) return g_state == State::attached;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && on_thread_of(app)) {
    attach_here(app);
    std::lock_guard<std::mutex> lock(g_mu);
    return g_state == State::attached;
  }
  return wait_attached();
}

bool cancel_loop() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_state == State::pending) g_state = State::idle;
  return g_state == State::attached;
}

}  // namespace crvn::forms::qt
