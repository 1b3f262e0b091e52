// The simulated board and the connection family's library-wide values.
#include "core/commands/simulation_state.h"

namespace crvn {

std::atomic<int32_t> ApplicationId{0};
std::atomic<uint32_t> SysInfoItem6{0};

SimulatedBoard g_simulated;

void reset_simulation_state() {
  SimulatedBoard& s = simulated();
  s.mode = 0;
  s.switched_on = 0;
  for (auto& p : s.position) p = 0;
  s.inputs = 0;
  s.outputs = 0;
  s.status = 0;
  s.probe = 0;
  ApplicationId = 0;
  SysInfoItem6 = 0;
}

}  // namespace crvn
