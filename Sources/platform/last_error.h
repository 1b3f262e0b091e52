// The thread-local "last system error" that the transport sets and the
// command layer's recovery reads. The values are the ones the rest of the
// library tests for, whatever errno produced them.
#pragma once
#include <cstdint>

namespace crvn::platform {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidHandle = 6;   // the board went away: pipes must be reopened
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorNoAccess = 998;      // bad buffer pointer
constexpr uint32_t kErrorTimeout = 1460;      // a transfer ran out of time
constexpr uint32_t kErrorGenFailure = 31;     // any other device failure

// The calling thread's last error.
uint32_t last_error();
void set_last_error(uint32_t code);

}  // namespace crvn::platform
