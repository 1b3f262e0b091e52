// The view host switch. The view module's loader installs its host here.
#include "forms/runtime/view_host.h"

#include <atomic>

#include "forms/runtime/view_module.h"

namespace crvn::forms {
namespace {
std::atomic<ViewHost*> g_host{nullptr};
}  // namespace

ViewHost* view_host() {
  if (ViewHost* h = g_host.load(std::memory_order_acquire)) return h;
  return load_view_module();
}

ViewHost* loaded_view_host() { return g_host.load(std::memory_order_acquire); }

void set_view_host(ViewHost* host) { g_host.store(host, std::memory_order_release); }

}  // namespace crvn::forms
