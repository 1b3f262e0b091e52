// The status-word read of the homing and probe waits.
#include "core/motion/status_wait.h"

#include "crvn2/commands.h"

namespace crvn::motion {

int32_t read_status_word(uint32_t* status) {
  int32_t v = 0;
  const int32_t r = _CRVN_GetBoardStatus(1, &v);
  if (r == 1) *status = static_cast<uint32_t>(v);
  return r;
}

}  // namespace crvn::motion
