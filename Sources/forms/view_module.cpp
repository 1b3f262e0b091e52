// The view module's loader. Until the module is built the windows are
// models only.
#include "forms/view_module.h"

#include <atomic>

namespace crvn::forms {
namespace {
std::atomic<bool> g_disabled{false};
}  // namespace

ViewHost* load_view_module() {
  if (g_disabled.load()) return nullptr;
  return nullptr;
}

bool views_possible() { return false; }

void DisableViewsForTesting(bool disabled) { g_disabled.store(disabled); }

}  // namespace crvn::forms
