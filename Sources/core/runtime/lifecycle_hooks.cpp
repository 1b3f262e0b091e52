// The table of start-up and unload steps in use. It starts as the library's
// composition fills it; tests change slots in place.
#include "core/runtime/lifecycle_hooks.h"

namespace crvn {

LifecycleHooks& lifecycle_hooks() {
  static LifecycleHooks hooks = default_lifecycle_hooks();
  return hooks;
}

}  // namespace crvn
