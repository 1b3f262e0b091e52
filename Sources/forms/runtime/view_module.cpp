// The view module's loader: views are used when a display is available (or
// Qt's offscreen platform is asked for) and libCRVN2_views.so lies beside
// the library. Every call into the system loader (the library's own path,
// Qt's application pointer, the module and its entry point) is made inside
// the load entry, where this thread already holds the loader's lock: a
// thread that called the loader later could meet an unload holding that
// lock, wait for it, and return into the unmapped library. The views are
// opened the first time there is window work, never inside the load entry
// (unless the host runs Qt and loads the library from its GUI thread),
// before the library would start a UI thread of its own: the host's GUI
// thread, or the module's own Qt thread when the host runs no Qt
// application, becomes the UI thread.
#include "forms/runtime/view_module.h"

#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "forms/runtime/forms_ui.h"
#include "forms/runtime/load_entry.h"
#include "platform/clock.h"
#include "platform/exit_handler.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/view_host.h"
#include "forms/runtime/view_module_api.h"
#include "forms/runtime/window_registry.h"

namespace crvn::forms {
namespace {

constexpr const char* kModuleName = "libCRVN2_views.so";

std::atomic<bool> g_disabled{false};
std::mutex g_load_mu;
bool g_tried = false;
std::string g_screenshot_dir;
bool g_opening_in_load = false;  // open_module() within the load entry

// Found inside the load entry (PrepareViews).
std::string g_module_path;
std::atomic<void**> g_qt_self{nullptr};       // QCoreApplication's instance pointer, when the host links Qt
std::atomic<Crvn2ViewsOpen> g_open{nullptr};  // the module's entry point, once the module is loaded

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

bool display_available() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa != nullptr && std::strncmp(qpa, "offscreen", 9) == 0) return true;
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

// The module's path: beside the library (the object this function is in).
std::string find_module_path() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&find_module_path), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  std::string lib = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  const size_t slash = lib.rfind('/');
  return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/" + kModuleName;
}

bool module_present() {
  struct stat st {};
  return !g_module_path.empty() && ::stat(g_module_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// QCoreApplication's instance pointer when the host links Qt; null when
// it does not.
void** host_qt_application() { return g_qt_self.load(); }

// Whether the host runs a Qt application.
bool host_runs_qt() {
  void** self = host_qt_application();
  return self != nullptr && *self != nullptr;
}

// A host that uses Qt and has made no application yet: the library makes
// none of its own (Qt holds one per process, and the host's made later
// would meet the library's windows in it): the windows stay models for
// this load, and the host is told.
std::atomic<bool> g_refused_for_host{false};
bool refuse_views_before_host_application() {
  void** self = host_qt_application();
  if (self == nullptr || *self != nullptr) return false;
  if (!g_refused_for_host.exchange(true)) {
    std::fprintf(stderr,
                 "CRVN2: the host uses Qt but made no QApplication before the library's first window: "
                 "the library's windows do not open (dialogs end as cancelled, messages go to stderr) until "
                 "it is loaded again after the host made its QApplication\n");
  }
  return true;
}

ViewHost* open_module() {
  const Crvn2ViewsOpen open = g_open.load();
  if (open == nullptr) return nullptr;
  const char* dir = std::getenv("CRVN2_SCREENSHOT_DIR");
  g_screenshot_dir = dir != nullptr ? dir : "";
  static ViewModuleContext context;
  context.version = kViewModuleVersion;
  context.run_pending = [] { return ui_thread().run_pending(); };
  context.next_due_in_ms = []() -> int64_t {
    const auto due = ui_thread().next_due_ns();
    if (!due) return -1;
    const int64_t ms = (*due - platform::clock().now_ns() + 999999) / 1000000;
    return ms < 0 ? 0 : ms;
  };
  context.attach_loop = [](UiLoop* loop) { ui_thread().attach_loop(loop); };
  context.attach_host_loop = [](UiLoop* loop, std::thread::id id) { ui_thread().attach_host_loop(loop, id); };
  context.register_form = &register_form;
  context.unregister_form = &unregister_form;
  context.set_file_dialog_answerer = &SetFileDialogAnswerer;
  context.screenshot_dir = g_screenshot_dir.c_str();
  context.refresh_exit_handler = &platform::refresh_exit_handler;
  context.no_wait = g_opening_in_load;
  context.enter_nested_loop = &EnterNestedLoop;
  context.leave_nested_loop = &LeaveNestedLoop;
  context.unload_begun = &UnloadBegun;
  ViewHost* host = open(&context);
  if (host != nullptr) set_view_host(host);
  return host;
}

// Before a thread of our own starts: a host's Qt application takes the UI.
// Inside the load entry nothing starts yet when views may be used: a host
// linked with the library makes its application only after the load, and
// which thread serves the windows is decided by the first call from outside.
bool probe_host_loop() {
  if (!views_possible()) return false;
  if (in_load_entry()) {
    // A host that runs Qt and loads the library from its GUI thread gets
    // the windows of the load (the start-up monitor) at once: its loop is
    // attached without waiting for anything. Otherwise the first call from
    // outside decides.
    if (!host_runs_qt()) return true;
    std::lock_guard<std::mutex> lock(g_load_mu);
    if (g_tried) return true;
    g_opening_in_load = true;
    const bool opened = open_module() != nullptr;
    g_opening_in_load = false;
    if (!opened) return true;
    g_tried = true;
    return false;
  }
  // The host's application, or the module's own, takes the UI (a thread of
  // the library's serves the windows as models when Qt cannot start).
  if (refuse_views_before_host_application()) return false;
  std::lock_guard<std::mutex> lock(g_load_mu);
  if (g_tried) return false;
  g_tried = true;
  open_module();
  return false;
}

struct ProbeInstaller {
  ProbeInstaller() { UiThread::set_host_loop_probe(&probe_host_loop); }
} g_probe_installer;

}  // namespace

bool views_possible() {
  return !g_disabled.load() && !g_refused_for_host.load() && display_available() && g_open.load() != nullptr;
}

void PrepareViews() {
  g_module_path = find_module_path();
  g_qt_self.store(static_cast<void**>(dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE")));
  if (g_open.load() != nullptr || g_disabled.load() || !display_available() || !module_present()) return;
  // Kept for the process: Qt cannot be unloaded.
  void* handle = dlopen(g_module_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    std::fprintf(stderr, "CRVN2: windows without views: %s\n", dlerror());
    return;
  }
  g_open.store(reinterpret_cast<Crvn2ViewsOpen>(dlsym(handle, "crvn2_views_open")));
}

ViewHost* load_view_module() {
  if (in_load_entry() || !views_possible()) return nullptr;
  std::lock_guard<std::mutex> lock(g_load_mu);
  if (g_tried) return nullptr;  // view_host() finds the host once it is set
  g_tried = true;
  return open_module();
}

void views_closed() {
  std::lock_guard<std::mutex> lock(g_load_mu);
  set_view_host(nullptr);
  g_tried = false;
}

void DisableViewsForTesting(bool disabled) { g_disabled.store(disabled); }

}  // namespace crvn::forms
