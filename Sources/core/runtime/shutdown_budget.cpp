// The shared poll budget of the unload.
#include "core/runtime/shutdown_budget.h"

#include "platform/clock.h"

namespace crvn {

bool ShutdownBudget::wait_cleared(const std::atomic<int32_t>& flag) {
  for (;;) {
    if (flag.load(std::memory_order_acquire) == 0) return true;
    if (left_ <= 0) return false;
    --left_;
    platform::sleep_ms(poll_ms_);
  }
}

}  // namespace crvn
