// The simulated board and the connection family's library-wide values.
#include "core/simulation_state.h"

namespace crvn {

std::atomic<int32_t> ApplicationId{0};
std::atomic<uint32_t> SysInfoItem6{0};

// A function-local static: built on first use, and every caller shares this one instance.
SimulatedBoard& simulated() {
  static SimulatedBoard s;
  return s;
}

void reset_simulation_state() {
  SimulatedBoard& s = simulated();
  s.mode = 0;
  for (auto& p : s.position) p = 0;
  s.inputs = 0;
  s.outputs = 0;
  s.status = 0;
  s.probe = 0;
  ApplicationId = 0;
  SysInfoItem6 = 0;
}

void simulate_set_output(int32_t number, int32_t state) {
  // The unsigned subtraction is masked to 5 bits, so number 1 gives bit 0, 32 gives bit 31, and 0
  // wraps to bit 31 instead of shifting out of range.
  const uint32_t bit = 1u << ((static_cast<uint32_t>(number) - 1u) & 31u);
  if (state != 0)
    simulated().outputs.fetch_or(bit);
  else
    simulated().outputs.fetch_and(~bit);
}

}  // namespace crvn
