// Simulation mode and the simulated board that every command answers from
// while it is on, plus the two other library-wide values of the connection
// family: the host's application identifier and the library's copy of
// system-information item 6. All are plain 32-bit words read by every
// thread; a change takes effect for the next command that reads it.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

struct SimulatedBoard {
  std::atomic<int32_t> mode{0};          // non-zero: simulation on
  std::atomic<int32_t> position[5]{};    // X, Y, Z, A, B
  std::atomic<uint32_t> inputs{0};       // nothing writes it
  std::atomic<uint32_t> outputs{0};
  std::atomic<uint32_t> status{0};       // nothing writes it
  std::atomic<int32_t> probe{0};
};
SimulatedBoard& simulated();

inline bool simulating() { return simulated().mode.load(std::memory_order_relaxed) != 0; }

// Set by _CRVN_SetUserApplicationID; 99 selects command variants.
extern std::atomic<int32_t> ApplicationId;
constexpr int32_t kSpecialApplicationId = 99;

// The connect's copy of system-information item 6; above 200 the board
// takes the fast USB mode command.
extern std::atomic<uint32_t> SysInfoItem6;
constexpr uint32_t kFastModeItem6 = 200;

// Simulation off, the simulated board, the application identifier and the
// item-6 copy all 0: the state at load. Start-up calls it.
void reset_simulation_state();

// The simulated-output rule of the output setters: bit (number - 1) modulo 32
// set for a non-zero state, cleared for 0.
void simulate_set_output(int32_t number, int32_t state);

}  // namespace crvn
