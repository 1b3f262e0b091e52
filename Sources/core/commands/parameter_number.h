// The field of a board parameter's number. The parameter commands carry the
// number in 16 bits, so a number outside 0 to 65535 would reach another
// parameter (70000 is parameter 4464, -1 parameter 65535): every path that
// takes a parameter number from outside (the exports, the scripts) refuses
// such a number before anything is sent.
#pragma once
#include <cstdint>

namespace crvn::cmd {

constexpr int64_t kMaxParameterNumber = 65535;

constexpr bool IsParameterNumber(int64_t n) { return n >= 0 && n <= kMaxParameterNumber; }

}  // namespace crvn::cmd
