// The per-thread last error of the HTTP transport.
#include "platform/inet_errors.h"

namespace dl::platform {

namespace {
thread_local uint32_t t_last_error = kInetOk;
}

uint32_t inet_last_error() { return t_last_error; }
void set_inet_last_error(uint32_t error) { t_last_error = error; }

}  // namespace dl::platform
