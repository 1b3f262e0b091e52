// The exit handler as an entry of the C++ run-time's exit list, under a
// token of its own: __cxa_finalize(token) takes the entry off the list
// (calling it, which the calling thread's retiring mark makes a no-op), and
// a new registration puts it at the front again. A retired entry that was
// last in the list is reused by the next registration, so refreshing while
// nothing else registers grows nothing.
#include "platform/exit_handler.h"

#include <atomic>
#include <mutex>

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso_handle);
extern "C" void __cxa_finalize(void* dso_handle);

namespace crvn::platform {
namespace {

std::mutex g_mu;
void (*g_fn)() = nullptr;
char g_token;  // identifies our entries to __cxa_finalize
bool g_registered = false;
std::atomic<bool> g_ran{false};
thread_local bool t_retiring = false;

void run_handler(void*) {
  if (t_retiring) return;
  if (g_ran.exchange(true)) return;
  void (*fn)() = g_fn;
  if (fn != nullptr) fn();
}

void retire_locked() {
  if (!g_registered) return;
  t_retiring = true;
  __cxa_finalize(&g_token);
  t_retiring = false;
  g_registered = false;
}

void register_locked() {
  if (__cxa_atexit(&run_handler, nullptr, &g_token) == 0) g_registered = true;
}

}  // namespace

void install_exit_handler(void (*fn)()) {
  std::lock_guard<std::mutex> lock(g_mu);
  retire_locked();
  g_fn = fn;
  g_ran.store(false);
  register_locked();
}

void refresh_exit_handler() {
  std::unique_lock<std::mutex> lock(g_mu, std::try_to_lock);
  if (!lock.owns_lock() || !g_registered || g_ran.load()) return;
  retire_locked();
  register_locked();
}

void run_exit_handler_now() { run_handler(nullptr); }

void remove_exit_handler() {
  std::lock_guard<std::mutex> lock(g_mu);
  retire_locked();
  g_fn = nullptr;
}

}  // namespace crvn::platform
