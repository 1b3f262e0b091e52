// A Qt 6 Widgets host of the library: it makes its QApplication before
// loading the library ("before") or after it ("after", as a host linked with
// the library does: the loader maps it before main). The library's windows
// must live in the host's application, on its GUI thread, and never keep
// the application from ending.
//
//   qt_host <before|after|late> <quit|close-last|close-all|unload-worker> lib
//
//   late           a window is asked for before the host makes its
//                  QApplication: not supported; the library's windows stay
//                  closed for this load (said on stderr), and the host's
//                  application works as ever
//
//   quit           library windows open, qApp->quit() ends exec()
//   close-last     closing the host's only window of its own ends exec()
//   close-all      closeAllWindows() closes the library's windows too
//   unload-worker  a worker thread opens windows and unloads the library
//                  while the GUI thread runs exec()
//   monitor        the debug settings ask for the second status monitor:
//                  it shows at start-up, before any call ("before" only)
//
// Every case then returns from main without dlclose (unless it unloaded)
// and checks that the host's C locale is untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s before|after case lib\n", argv[0]);
    return 2;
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
  CHECK(host_locale == std::setlocale(LC_ALL, nullptr));
  std::printf("%s %s: ended\n", argv[1], mode.c_str());
  return 0;
}
