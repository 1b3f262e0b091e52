// The thread-local last error: each thread sees only the code its own last
// transport call left.
#include "platform/last_error.h"

namespace crvn::platform {

namespace {
thread_local uint32_t t_last_error = kErrorSuccess;
}  // namespace

uint32_t last_error() { return t_last_error; }

void set_last_error(uint32_t code) { t_last_error = code; }

}  // namespace crvn::platform
