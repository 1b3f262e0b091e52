// The loader module's thread: dlopen of the view module and the look-up of
// its entry points, results kept for the process (the module stays mapped).
#include "forms/view_loader/view_loader.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

const char* const kEntryNames[kViewLoaderEntries] = {
    "crvn2_views_open", "crvn2_views_settle", "crvn2_views_cancel", "crvn2_views_exit",
};

// Never destroyed: the thread may still be loading while the exit runs.
struct State {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;
  int result = 0;
  void* entries[kViewLoaderEntries] = {};
  std::string error;
};
State& state() {
  static auto* s = new State;
  return *s;
}

// The library's exit, while it is loaded.
std::atomic<void (*)()> g_library_exit{nullptr};

// The exiting thread's own thread-local objects are destroyed first thing
// in exit(), before any handler of the exit's list, among them Qt's globals,
// whose destructors Qt registers there as it first uses them (on its own
// thread, while it makes the application or builds a window, so after any
// handler of the library's). Kept here, in an object that stays mapped: a
// thread-local destructor of the library's own would keep the library from
// being unloaded.
struct ExitGuard {
  bool armed = false;
  ~ExitGuard() {
    if (!armed || ::syscall(SYS_gettid) != ::getpid()) return;  // a thread's end, not the exit
    if (void (*library_exit)() = g_library_exit.exchange(nullptr)) library_exit();
    // A load under way ends first (the exit holds no loader lock): Qt's
    // globals it makes are not destroyed under it.
    void (*views_exit)() = nullptr;
    {
      State& s = state();
      std::unique_lock<std::mutex> lock(s.mu);
      if (s.started) s.cv.wait_for(lock, std::chrono::seconds(2), [&] { return s.result != 0; });
      if (s.result == 1) views_exit = reinterpret_cast<void (*)()>(s.entries[kViewLoaderExitEntry]);
    }
    if (views_exit != nullptr) views_exit();
  }
};

void load(std::string path) {
  State& s = state();
  // Kept for the process: Qt cannot be unloaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  void* entries[kViewLoaderEntries] = {};
  std::string error;
  if (handle == nullptr) {
    const char* e = dlerror();
    error = e != nullptr ? e : "cannot be loaded";
  } else {
    for (int i = 0; i < kViewLoaderEntries; ++i) {
      entries[i] = dlsym(handle, kEntryNames[i]);
    }
  }
  std::lock_guard<std::mutex> lock(s.mu);
  for (int i = 0; i < kViewLoaderEntries; ++i) s.entries[i] = entries[i];
  s.error = error;
  s.result = handle != nullptr ? 1 : -1;
  s.cv.notify_all();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void crvn2_viewloader_start(const char* path) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.started || path == nullptr) return;
  try {
    std::thread(load, std::string(path)).detach();
    s.started = true;
  } catch (...) {
    s.result = -1;
    s.error = "no thread to load it";
  }
}

extern "C" __attribute__((visibility("default"))) int crvn2_viewloader_result(int wait_ms, void** entries,
                                                                              const char** error) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.started || s.result != 0)
    s.cv.wait_for(lock, std::chrono::milliseconds(wait_ms < 0 ? 0 : wait_ms), [&] { return s.result != 0; });
  if (s.result == 1 && entries != nullptr) {
    for (int i = 0; i < kViewLoaderEntries; ++i) entries[i] = s.entries[i];
  }
  if (s.result == -1 && error != nullptr) *error = s.error.c_str();
  return s.result;
}

extern "C" __attribute__((visibility("default"))) int crvn2_viewloader_load_here(const char* path, void** entries,
                                                                                const char** error) {
  bool loaded = false;
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    loaded = s.result == 1;
  }
  if (!loaded && path != nullptr) load(path);
  return crvn2_viewloader_result(0, entries, error);
}

extern "C" __attribute__((visibility("default"))) void crvn2_viewloader_guard_exit(void (*library_exit)()) {
  g_library_exit.store(library_exit);
  if (library_exit == nullptr) return;
  static thread_local ExitGuard guard;
  guard.armed = true;
}
