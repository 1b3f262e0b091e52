// A Qt 6 Widgets host of the library: it makes its QApplication before
// loading the library ("before") or after it ("after", as a host linked with
// the library does: the loader maps it before main). The library's windows
// must live in the host's application, on its GUI thread, and never keep
// the application from ending.
//
//   qt_host <before|after|late> <quit|close-last|close-all|unload-worker|unload-busy|unload-join|monitor> lib [runs]
//   qt_host <core|gui>-<before|after> models lib
//
//   late           a window is asked for before the host makes its
//                  QApplication: not supported; the library's windows stay
//                  closed for this load (said on stderr), and the host's
//                  application works as ever
//   core-, gui-    the host's application is a QCoreApplication or a
//                  QGuiApplication, which cannot hold widgets
//   runs           the case runs that many times, each in a process of its
//                  own (so each "after" loads the library before any
//                  application exists)
//
//   quit           library windows open, qApp->quit() ends exec()
//   close-last     closing the host's only window of its own ends exec()
//   close-all      closeAllWindows() closes the library's windows too
//   unload-worker  a worker thread opens windows and unloads the library
//                  while the GUI thread runs exec()
//   unload-busy    windows opened from the GUI thread, which is then busy
//                  for 2 s (a large file loading) while a worker unloads:
//                  dlclose waits for it and ends the windows
//   unload-join    the same with the GUI thread waiting for the unloading
//                  worker: dlclose ends after the windows' wait, and what
//                  it left of the windows calls nothing of the library
//   monitor        the debug settings ask for the second status monitor:
//                  it shows at start-up, before any call
//   models         the second status monitor, a connect, windows and a
//                  modal dialog in an application without widgets: the
//                  windows stay models (the dialog ends as cancelled), no
//                  abort; the runner checks the one line on stderr
//
// Every case then returns from main without dlclose (unless it unloaded)
// and checks that the host's C locale is untouched.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::exit(1);
}
#define CHECK(cond) \
  do {              \
    if (!(cond)) fail(#cond); \
  } while (0)

void* g_lib = nullptr;

template <class F>
F fn(const char* name) {
  void* p = dlsym(g_lib, name);
  if (p == nullptr) fail(name);
  return reinterpret_cast<F>(p);
}

void open_windows() {
  fn<void (*)()>("_CRVN_UserMBBitDlg")();
  fn<void (*)(int32_t, int32_t, int32_t, const char*)>("_CRVN_ParametersDlg")(1, 1, 1, "");
}

bool window_shown(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && w->isVisible()) return true;
  }
  return false;
}

// The debug settings beside this program (the runner gave it a folder of
// its own).
void ask_for_monitor() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  CHECK(n > 0);
  exe[n] = 0;
  std::string path(exe);
  path = path.substr(0, path.rfind('/')) + "/CRVN2Debug.ini";
  FILE* f = std::fopen(path.c_str(), "w");
  CHECK(f != nullptr);
  std::fputs("[Debug]\r\nMonitor=2\r\nMonitorPeriode=50\r\n", f);
  std::fclose(f);
}

int visible_library_windows(const QWidget* own) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != own && w->isVisible()) ++n;
  }
  return n;
}

// Runs this program's case runs times, each in a process of its own.
int run_each_in_a_process(char** argv, int runs) {
  for (int i = 0; i < runs; ++i) {
    const pid_t child = fork();
    CHECK(child >= 0);
    if (child == 0) {
      execl("/proc/self/exe", argv[0], argv[1], argv[2], argv[3], static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    CHECK(waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::printf("%s %s: %d runs ended\n", argv[1], argv[2], runs);
  return 0;
}

typedef int32_t (*PlasmaFn)(double*, double*, double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                            int32_t*);

// An application that cannot hold widgets, made before or after the load:
// every window call leaves the windows models.
int models(const std::string& kind, bool after, int argc, char** argv) {
  ask_for_monitor();
  if (after) g_lib = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
  std::unique_ptr<QCoreApplication> app;
  if (kind == "core") {
    app = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  const std::string host_locale = std::setlocale(LC_ALL, nullptr);
  if (!after) g_lib = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
  CHECK(g_lib != nullptr);
  // The loop runs a moment first: what the load left for it finds no
  // widgets either.
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  CHECK(app->exec() == 0);
  CHECK(fn<int32_t (*)(int32_t)>("_CRVN_Connect")(0) == 1);
  open_windows();
  double n[6] = {-1, -1, -1, -1, -1, -1};
  int32_t f[4] = {-1, -1, -1, -1};
  CHECK(fn<PlasmaFn>("_CRVN_PlasmaSettingDlg")(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &f[0], &f[1], &f[2],
                                              &f[3]) == 2);
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  CHECK(app->exec() == 0);
  CHECK(dlclose(g_lib) == 0);
  CHECK(host_locale == std::setlocale(LC_ALL, nullptr));
  std::printf("%s-%s models: ended\n", kind.c_str(), after ? "after" : "before");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s before|after|late|core-before|... case lib [runs]\n", argv[0]);
    return 2;
  }
  if (argc == 5) return run_each_in_a_process(argv, std::atoi(argv[4]));
  const std::string order = argv[1];
  for (const char* kind : {"core", "gui"}) {
    const std::string prefix = std::string(kind) + "-";
    if (order.compare(0, prefix.size(), prefix) == 0) return models(kind, order == prefix + "after", argc, argv);
  }
  const bool after = std::strcmp(argv[1], "after") == 0;
  // "late": the library showed a window in an application of its own
  // before the host made its own.
  const bool late = std::strcmp(argv[1], "late") == 0;
  const std::string mode = argv[2];
  if (mode == "monitor") ask_for_monitor();
  if (after || late) g_lib = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
  if (late) {
    CHECK(g_lib != nullptr);
    fn<void (*)()>("_CRVN_UserMBBitDlg")();
  }
  QApplication app(argc, argv);
  // What QApplication did to the locale is the host's own business.
  const std::string host_locale = std::setlocale(LC_ALL, nullptr);
  if (!after && !late) g_lib = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
  CHECK(g_lib != nullptr);
  // The monitor's case makes no call: the load alone must show it.
  if (mode != "monitor") CHECK(fn<int32_t (*)(int32_t)>("_CRVN_Connect")(0) == 1);

  QWidget own;
  own.setWindowTitle(QStringLiteral("host"));
  own.resize(200, 100);
  own.show();
  // A host that hangs fails: far beyond what any case needs.
  QTimer::singleShot(30000, [] { fail("the application did not end"); });

  std::thread worker;
  if (mode == "monitor") {
    // Shown by the load itself: the host's loop only has to run.
    QElapsedTimer t;
    t.start();
    while (!window_shown(QStringLiteral("StatusMonitor2")) && t.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    CHECK(window_shown(QStringLiteral("StatusMonitor2")));
    QTimer::singleShot(0, [] { QApplication::quit(); });
  } else if (mode == "unload-busy" || mode == "unload-join") {
    // The card and the console opened from the GUI thread; then a worker
    // unloads while that thread is busy 2 s, or waits for the worker.
    open_windows();
    CHECK(visible_library_windows(&own) == 2);
    QTimer::singleShot(0, [&worker, mode] {
      worker = std::thread([] {
        QElapsedTimer took;
        took.start();
        CHECK(dlclose(g_lib) == 0);
        g_lib = nullptr;
        std::printf("dlclose: %lld ms\n", static_cast<long long>(took.elapsed()));
        CHECK(took.elapsed() < 15000);
      });
      if (mode == "unload-busy") {
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the host's own long work
      } else {
        worker.join();
      }
      // Whatever the unload left of the windows gets the host's events
      // (a close from the application among them) and calls nothing.
      QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
      QTimer::singleShot(50, [] { QApplication::quit(); });
    });
  } else if (mode == "unload-worker") {
    worker = std::thread([&app] {
      open_windows();
      CHECK(dlclose(g_lib) == 0);
      g_lib = nullptr;
      QMetaObject::invokeMethod(&app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
  } else {
    open_windows();  // from the GUI thread: shown when it returns
    // Made late, the host's application gets none of the library's windows
    // for this load: the library said so on stderr.
    CHECK(visible_library_windows(&own) == (late ? 0 : 2));
    QTimer::singleShot(0, [&] {
      if (mode == "quit") QApplication::quit();
      if (mode == "close-last") own.close();
      if (mode == "close-all") QApplication::closeAllWindows();
    });
  }
  const int status = app.exec();
  if (worker.joinable()) worker.join();
  CHECK(status == 0);
  if (mode == "close-all") CHECK(visible_library_windows(&own) == 0);
  if (mode == "unload-worker") CHECK(QApplication::topLevelWidgets().size() == 1);
  if (mode == "unload-busy" || mode == "unload-join") CHECK(visible_library_windows(&own) == 0);
  CHECK(host_locale == std::setlocale(LC_ALL, nullptr));
  std::printf("%s %s: ended\n", argv[1], mode.c_str());
  return 0;
}
