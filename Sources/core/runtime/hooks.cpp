// The default "no hook" host and the installed-host pointer of the hook
// seam, plus the conversion of a hook's number result into a 32-bit value.
#include "core/runtime/hooks.h"

#include <atomic>
#include <cmath>

namespace crvn::hooks {
namespace {

HookHost g_default_host;
std::atomic<HookHost*> g_host{nullptr};

}  // namespace

std::optional<uint32_t> HookResult::replacement() const {
  if (outcome != HookOutcome::kRan || !number) return std::nullopt;
  const double n = *number;
  if (!std::isfinite(n)) return std::nullopt;
  // nearbyint rounds a half to the even neighbour in the default mode.
  const double r = std::nearbyint(n);
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return std::nullopt;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r)));
}

HookHost& hook_host() {
  HookHost* h = g_host.load(std::memory_order_acquire);
  return h ? *h : g_default_host;
}

void set_hook_host(HookHost* host) { g_host.store(host, std::memory_order_release); }

}  // namespace crvn::hooks
