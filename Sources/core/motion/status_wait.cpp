// The status-word read of the status waits.
#include "core/motion/status_wait.h"

#include "core/commands/masked_query.h"

namespace crvn::motion {

int32_t read_status_word(const BoardTicket& ticket, uint32_t* status) {
  uint32_t v = 0;
  const int32_t r = cmd::board_status(1, &v, &ticket);
  if (r == 1) *status = v;
  return r;
}

}  // namespace crvn::motion
