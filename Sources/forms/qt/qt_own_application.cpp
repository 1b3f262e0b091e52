// The module's own Qt thread and application.
#include "forms/qt/qt_own_application.h"

#include <QImageReader>
#include <QPixmapCache>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "forms/qt/qt_host_locale.h"

namespace crvn::forms::qt {

namespace {

int g_argc = 1;
char g_arg0[] = "crvn2";
char* g_argv[] = {g_arg0, nullptr};

// How long the exit waits for an application being made, and then for its
// thread to park.
constexpr auto kExitWait = std::chrono::seconds(2);

// The application once made; whether its thread was started, what it
// hands the application to once it is made.
std::mutex g_make_mu;
std::atomic<QApplication*> g_app{nullptr};
bool g_started = false;
std::shared_future<QApplication*> g_made;
void (*g_on_made)(QCoreApplication*) = nullptr;

// Never destroyed: the parked thread waits on them while the exit runs
// the destructors of statics.
std::mutex& park_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::condition_variable& park_cv() {
  static auto* cv = new std::condition_variable;
  return *cv;
}
std::atomic<bool> g_parked{false};

void note_parked() {
  std::lock_guard<std::mutex> lock(park_mu());
  g_parked.store(true);
  park_cv().notify_all();
}

// The thread stays, as Qt's main thread, until the exit ends it.
[[noreturn]] void park() {
  note_parked();
  std::unique_lock<std::mutex> lock(park_mu());
  for (;;) park_cv().wait(lock);
}

// At exit, from the library's exit handler while it is loaded, else as one
// of the exit's own handlers (registered before the thread starts): the
// thread leaves Qt before the exit destroys Qt's globals. An application
// still being made (the platform plugin loading) is waited for first: the
// exit lets the loader go, so it gets made, and its thread parks once its
// loop runs.
void park_at_exit() {
  static std::atomic<bool> waited{false};  // registered more than once: waits once
  if (g_parked.load() || waited.exchange(true)) return;
  std::shared_future<QApplication*> made;
  {
    std::lock_guard<std::mutex> lock(g_make_mu);
    if (!g_started) return;
    made = g_made;
  }
  if (made.wait_for(kExitWait) != std::future_status::ready) return;
  QApplication* app = made.get();
  if (app == nullptr || g_parked.load()) return;
  QMetaObject::invokeMethod(
      app,
      [] {
        QPixmapCache::clear();  // its timer lives on this thread
        park();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(park_mu());
  park_cv().wait_for(lock, kExitWait, [] { return g_parked.load(); });
}

void run(const std::shared_ptr<std::promise<QApplication*>>& made) {
  // QApplication sets the C locale from the environment: while it is made
  // the environment names the host's locale, so the host's other threads
  // keep it throughout, and whatever Qt changed is put back at once (its
  // printf and strtod must keep their decimal point).
  const char* host_locale = std::setlocale(LC_ALL, nullptr);
  const std::string saved = host_locale != nullptr ? host_locale : "C";
  QApplication* app = nullptr;
  {
    const HostLocaleEnvironment environment;
    app = new QApplication(g_argc, g_argv);
  }
  std::setlocale(LC_ALL, saved.c_str());
  app->setQuitOnLastWindowClosed(false);
  // No pixmap cache in the library's own application. The style caches
  // what it draws under names that hold the widget's palette key, and
  // every window a load makes has palettes of its own, so no name comes
  // back; Qt keeps the name of every entry it ever dropped (clear()
  // included) for the process's life: about 60 kB per load and unload
  // with the windows open. An insertion the cache refuses keeps nothing,
  // and the style draws each picture as on a first paint.
  QPixmapCache::setCacheLimit(0);
  load_image_plugins();
  void (*on_made)(QCoreApplication*) = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_make_mu);
    g_app.store(app);
    on_made = g_on_made;
  }
  std::atexit(park_at_exit);
  made->set_value(app);
  if (on_made != nullptr) on_made(app);
  app->exec();  // nothing ends it: the windows' loops come and go with the library's loads
  park();
}

// Starts the application's thread unless it runs. g_make_mu held.
bool start_locked() {
  if (g_started) return true;
  park_mu();  // made before the exit handler is registered, destroyed never
  park_cv();
  // Before the thread starts: an exit while the application is being made
  // (a host that ends right after its load) waits for it and parks it,
  // with or without the library still loaded.
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(park_at_exit); });
  auto made = std::make_shared<std::promise<QApplication*>>();
  std::shared_future<QApplication*> f = made->get_future().share();
  try {
    std::thread([made] { run(made); }).detach();
  } catch (const std::exception&) {
    return false;
  }
  g_made = f;
  g_started = true;
  return true;
}

}  // namespace

QApplication* own_application(bool (*give_up)()) {
  {
    std::lock_guard<std::mutex> lock(g_make_mu);
    if (!start_locked()) return nullptr;
  }
  return own_application_if_started(give_up);
}

bool start_own_application(void (*made)(QCoreApplication* app)) {
  std::unique_lock<std::mutex> lock(g_make_mu);
  QApplication* app = g_app.load();
  if (app == nullptr) {
    g_on_made = made;
    return start_locked();
  }
  lock.unlock();
  QMetaObject::invokeMethod(app, [made, app] { made(app); }, Qt::QueuedConnection);
  return true;
}

QCoreApplication* own_application_if_made() { return g_app.load(); }

QApplication* own_application_if_started(bool (*give_up)()) {
  std::shared_future<QApplication*> made;
  {
    std::lock_guard<std::mutex> lock(g_make_mu);
    if (!g_started) return nullptr;
    made = g_made;
  }
  // Making it loads Qt's platform plugin through the system loader, which
  // an unload holds: once told to give up (the unload has begun) the wait
  // ends at once. The application is made once the unload has let the
  // loader go, for the next load; an exit meanwhile parks it (park_at_exit).
  while (made.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (give_up != nullptr && give_up()) return nullptr;
  }
  return made.get();
}

void load_image_plugins() {
  static std::atomic<bool> loaded{false};
  if (loaded.load()) return;
  QImageReader::supportedImageFormats();
  loaded.store(true);
}

void settle_own_application(const std::function<void()>& last_work) {
  QApplication* app = g_app.load();
  if (app == nullptr) return;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  QMetaObject::invokeMethod(
      app,
      [done, last_work] {
        if (last_work) last_work();
        // What the windows' end left queued (deferred deletes, paints) runs
        // now, before the library is unmapped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The cache's timer lives on this thread, and the exit destroys the
        // cache from its own.
        QPixmapCache::clear();
        done->set_value();
      },
      Qt::QueuedConnection);
  f.wait_for(std::chrono::seconds(2));
  // Qt made globals of its own while it served the windows, with their
  // destructors registered with the exit after the last registration of
  // the park: registered again, it parks the thread before they go.
  std::atexit(park_at_exit);
}

void own_application_parked() { note_parked(); }

void park_own_application_for_exit() { park_at_exit(); }

}  // namespace crvn::forms::qt
