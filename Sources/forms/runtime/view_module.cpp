// The view module's loader: views are used when a display answers (or
// Qt's offscreen platform is asked for) and libCRVN2_views.so lies beside
// the library. No thread of the library calls the system loader outside
// the load entry (PrepareViews), where this thread already holds the
// loader's lock: a thread that called the loader later could meet an
// unload holding that lock, wait for it, and return into the unmapped
// library. The load entry finds the library's own path, Qt's application
// pointer and the views' loader (libCRVN2_viewloader.so, kept mapped), and
// loads the module itself for a Qt host; a host without Qt gets the module
// at its first window, loaded on the loader's own thread while the calling
// thread waits (and stops waiting once the unload has begun). The views
// are opened the first time there is window work, before the library would
// start a UI thread of its own: the host's GUI thread, or the module's own
// Qt thread when the host runs no Qt application, becomes the UI thread.
// Work of the load entry itself (the start-up monitor) loads and opens the
// views there without waiting: their loop attaches once the application's
// thread runs events, and the first call from outside settles that (or
// gives it up: the windows stay models).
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

#include "forms/runtime/display_probe.h"
#include "forms/runtime/forms_ui.h"
#include "forms/runtime/load_entry.h"
#include "platform/clock.h"
#include "platform/exit_handler.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/view_host.h"
#include "forms/runtime/view_module_api.h"
#include "forms/runtime/window_registry.h"
#include "forms/view_loader/view_loader.h"

namespace crvn::forms {
namespace {

constexpr const char* kModuleName = "libCRVN2_views.so";
constexpr const char* kLoaderName = "libCRVN2_viewloader.so";

std::atomic<bool> g_disabled{false};
std::mutex g_load_mu;
bool g_tried = false;
// The module is open and its loop not attached yet; the module's calls that
// settle or give that up.
bool g_pending = false;
std::string g_screenshot_dir;

// Found inside the load entry (PrepareViews).
std::string g_module_path;
std::atomic<void**> g_qt_self{nullptr};  // QCoreApplication's instance pointer, when the host links Qt
// The module's entry points, once the module is loaded.
std::atomic<Crvn2ViewsOpen> g_open{nullptr};
Crvn2ViewsSettle g_settle = nullptr;
Crvn2ViewsCancel g_cancel = nullptr;
std::atomic<Crvn2ViewsExit> g_exit{nullptr};
// The views' loader (libCRVN2_viewloader.so), mapped at load and kept.
std::atomic<Crvn2ViewLoaderStart> g_loader_start{nullptr};
Crvn2ViewLoaderResult g_loader_result = nullptr;
Crvn2ViewLoaderLoadHere g_loader_load_here = nullptr;
std::atomic<Crvn2ViewLoaderGuardExit> g_loader_guard{nullptr};

// Whether the display the environment names answered at the load (Qt's
// platform plugin aborts the process when it cannot reach it).
std::atomic<bool> g_display{false};

// At the load: the display is looked at once; one named but not answering
// leaves the windows models, said once on stderr.
bool probe_display() {
  const DisplayProbe probe = ProbeDisplay();
  if (probe.state == DisplayState::kUnreachable) {
    std::fprintf(stderr,
                 "CRVN2: no display server answers at %s: the library's windows stay models (dialogs end as "
                 "cancelled, messages go to stderr)\n",
                 probe.named.c_str());
  }
  const bool ok = probe.state == DisplayState::kReachable || probe.state == DisplayState::kServerless;
  g_display.store(ok);
  return ok;
}

// The folder of the library (the object this function is in).
std::string find_library_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&find_library_folder), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  std::string lib = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  const size_t slash = lib.rfind('/');
  return slash == std::string::npos ? std::string(".") : lib.substr(0, slash);
}

bool module_present() {
  struct stat st {};
  return !g_module_path.empty() && ::stat(g_module_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The module's entry points, found by the loader or here; the opening one
// last (views_possible() reads it without a lock). False when one that is
// needed is missing.
bool take_entries(void* const* entries) {
  auto open = reinterpret_cast<Crvn2ViewsOpen>(entries[0]);
  auto settle = reinterpret_cast<Crvn2ViewsSettle>(entries[1]);
  auto cancel = reinterpret_cast<Crvn2ViewsCancel>(entries[2]);
  if (open == nullptr || settle == nullptr || cancel == nullptr) {
    std::fprintf(stderr, "CRVN2: windows without views: %s lacks its entry points\n", g_module_path.c_str());
    return false;
  }
  g_settle = settle;
  g_cancel = cancel;
  g_exit.store(reinterpret_cast<Crvn2ViewsExit>(entries[kViewLoaderExitEntry]));
  g_open.store(open);
  return true;
}

// Inside the load entry, where this thread holds the loader's lock: the
// module is loaded here and now.
bool load_module_here() {
  if (g_open.load() != nullptr) return true;
  if (g_loader_load_here != nullptr) {
    // Through the loader, which then knows the module (its exit guard).
    void* entries[kViewLoaderEntries] = {};
    const char* error = nullptr;
    if (g_loader_load_here(g_module_path.c_str(), entries, &error) == 1) return take_entries(entries);
    std::fprintf(stderr, "CRVN2: windows without views: %s\n", error != nullptr ? error : "not loaded");
    return false;
  }
  // Kept for the process: Qt cannot be unloaded.
  void* handle = dlopen(g_module_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    std::fprintf(stderr, "CRVN2: windows without views: %s\n", dlerror());
    return false;
  }
  void* entries[kViewLoaderEntries] = {dlsym(handle, "crvn2_views_open"), dlsym(handle, "crvn2_views_settle"),
                                       dlsym(handle, "crvn2_views_cancel"), dlsym(handle, "crvn2_views_exit")};
  return take_entries(entries);
}

// Outside the load entry, the first time a window is to be shown: the
// loader's thread loads the module, this thread waits for it and stops
// waiting once the unload has begun (the loader's thread then finishes
// after the unload, with nothing of the library on its stack).
bool load_module_by_loader() {
  if (g_open.load() != nullptr) return true;
  const Crvn2ViewLoaderStart start = g_loader_start.load();
  if (start == nullptr) return false;
  start(g_module_path.c_str());
  void* entries[kViewLoaderEntries] = {};
  const char* error = nullptr;
  for (;;) {
    const int result = g_loader_result(5, entries, &error);
    if (result == 1) return take_entries(entries);
    if (result < 0) {
      static std::atomic<bool> told{false};
      if (!told.exchange(true)) std::fprintf(stderr, "CRVN2: windows without views: %s\n", error);
      return false;
    }
    if (UnloadBegun()) return false;
  }
}

// Inside the load entry: maps the loader beside the library (kept for the
// process), and arms its exit guard on the loading thread. False without
// it.
bool open_loader(const std::string& folder) {
  void* handle = dlopen((folder + "/" + kLoaderName).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  auto start = reinterpret_cast<Crvn2ViewLoaderStart>(dlsym(handle, "crvn2_viewloader_start"));
  auto result = reinterpret_cast<Crvn2ViewLoaderResult>(dlsym(handle, "crvn2_viewloader_result"));
  auto guard = reinterpret_cast<Crvn2ViewLoaderGuardExit>(dlsym(handle, "crvn2_viewloader_guard_exit"));
  auto load_here = reinterpret_cast<Crvn2ViewLoaderLoadHere>(dlsym(handle, "crvn2_viewloader_load_here"));
  if (start == nullptr || result == nullptr || guard == nullptr || load_here == nullptr) return false;
  g_loader_result = result;
  g_loader_load_here = load_here;
  g_loader_guard.store(guard);
  guard(&platform::run_exit_handler_now);
  // Loaded by an earlier load of the library in this process: at hand.
  void* entries[kViewLoaderEntries] = {};
  if (result(0, entries, nullptr) == 1) take_entries(entries);
  g_loader_start.store(start);
  return true;
}

// QCoreApplication's instance pointer when the host links Qt; null when
// it does not.
void** host_qt_application() { return g_qt_self.load(); }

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

// no_wait: within the load entry, where opening waits for no other thread.
ViewHost* open_module(bool no_wait) {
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
  context.no_wait = no_wait;
  context.host_uses_qt = host_qt_application() != nullptr;
  context.enter_nested_loop = &EnterNestedLoop;
  context.leave_nested_loop = &LeaveNestedLoop;
  context.install_view_host = &set_view_host;
  context.unload_begun = &UnloadBegun;
  ViewHost* host = open(&context);
  // The module installed its host as it attached its loop; opened within
  // the load, that may come later (one that comes meanwhile is found
  // attached when settled).
  g_pending = host != nullptr && loaded_view_host() == nullptr;
  return host;
}

// A pending attachment given up (cancel) or waited for (settle): without
// the loop the module's host is never installed, the windows stay models.
// g_load_mu held.
void end_pending_locked(bool settle) {
  if (!g_pending) return;
  g_pending = false;
  if (settle) {
    g_settle();
  } else {
    g_cancel();
  }
}

// Before a thread of our own starts: a host's Qt application takes the UI.
// Inside the load entry nothing starts when views may be used: a host
// linked with the library makes its application only after the load, and
// unless the load opened the views for a window it shows, which thread
// serves the windows is decided by the first call from outside.
bool probe_host_loop() {
  if (!views_possible()) return false;
  if (in_load_entry()) {
    // Nothing starts here: a loop the load opened attaches by itself (at
    // once when the host runs Qt and loads the library from its GUI
    // thread); otherwise the first call from outside decides.
    std::lock_guard<std::mutex> lock(g_load_mu);
    return !g_tried || g_pending;
  }
  // The host's application, or the module's own, takes the UI (a thread of
  // the library's serves the windows as models when Qt cannot start).
  if (refuse_views_before_host_application()) {
    std::lock_guard<std::mutex> lock(g_load_mu);
    end_pending_locked(false);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_load_mu);
  if (g_tried) {
    end_pending_locked(true);
    return false;
  }
  g_tried = true;
  if (load_module_by_loader()) open_module(false);
  return false;
}

struct ProbeInstaller {
  ProbeInstaller() { UiThread::set_host_loop_probe(&probe_host_loop); }
} g_probe_installer;

}  // namespace

bool views_possible() {
  return !g_disabled.load() && !g_refused_for_host.load() && g_display.load() &&
         (g_open.load() != nullptr || g_loader_start.load() != nullptr);
}

void PrepareViews() {
  const std::string folder = find_library_folder();
  g_module_path = folder + "/" + kModuleName;
  g_qt_self.store(static_cast<void**>(dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE")));
  if (g_open.load() != nullptr || g_disabled.load() || !module_present() || !probe_display()) return;
  // A host without Qt loads the module (and Qt) only for its first window,
  // through the loader. A Qt host has Qt mapped already, and its
  // application may come later than any call of the library's: the module
  // is loaded now, as it is without the loader.
  if (open_loader(folder) && host_qt_application() == nullptr) return;
  load_module_here();
}

ViewHost* load_view_module() {
  if (in_load_entry() || !views_possible()) return nullptr;
  std::lock_guard<std::mutex> lock(g_load_mu);
  // Opened by another thread meanwhile (it held the lock until the host
  // was set): its host, or none when it could not open.
  if (g_tried) return loaded_view_host();
  g_tried = true;
  return load_module_by_loader() ? open_module(false) : nullptr;
}

void open_views_for_load() {
  if (!in_load_entry() || !views_possible()) return;
  std::lock_guard<std::mutex> lock(g_load_mu);
  if (g_tried || !load_module_here()) return;
  g_tried = open_module(true) != nullptr;  // else the first call from outside tries again
}

void cancel_pending_views() {
  std::lock_guard<std::mutex> lock(g_load_mu);
  end_pending_locked(false);
}

void views_closed() {
  std::lock_guard<std::mutex> lock(g_load_mu);
  end_pending_locked(false);
  set_view_host(nullptr);
  g_tried = false;
}

void forget_exit_guard() {
  if (const Crvn2ViewLoaderGuardExit guard = g_loader_guard.load()) guard(nullptr);
}

void park_views_for_exit() {
  if (const Crvn2ViewsExit park = g_exit.load()) park();
}

void DisableViewsForTesting(bool disabled) { g_disabled.store(disabled); }

}  // namespace crvn::forms
