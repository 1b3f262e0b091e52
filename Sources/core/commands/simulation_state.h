// Simulation mode and the simulated board that every command answers from
// while it is on, plus the two other library-wide values of the connection
// family: the host's application identifier and the library's copy of
// system-information item 6. All are plain 32-bit words read by every
// thread; a change takes effect for the next command that reads it.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

// The simulated output word, one byte per output, so that setting one
// output is a single plain store: two threads setting different outputs
// never undo each other, and no locked read-modify-write slows the call.
class SimulatedOutputs {
 public:
  uint32_t load() const {
    uint32_t word = 0;
    for (int i = 0; i < 32; ++i) word |= uint32_t{bit_[i].load(std::memory_order_relaxed)} << i;
    return word;
  }
  operator uint32_t() const { return load(); }
  SimulatedOutputs& operator=(uint32_t word) {
    for (int i = 0; i < 32; ++i) bit_[i].store((word >> i) & 1u, std::memory_order_relaxed);
    return *this;
  }
  // Output number (1-based, modulo 32) on for a non-zero state.
  void set(int32_t number, int32_t state) {
    bit_[(static_cast<uint32_t>(number) - 1u) & 31u].store(state != 0, std::memory_order_relaxed);
  }

 private:
  std::atomic<uint8_t> bit_[32] = {};
};

struct SimulatedBoard {
  std::atomic<int32_t> mode{0};          // non-zero: simulation on
  std::atomic<uint32_t> switched_on{0};  // counts the switches to simulation (board_ticket.h)
  std::atomic<int32_t> position[5]{};    // X, Y, Z, A, B
  std::atomic<uint32_t> inputs{0};       // nothing writes it
  SimulatedOutputs outputs;
  std::atomic<uint32_t> status{0};       // nothing writes it
  std::atomic<int32_t> probe{0};
};
// Constant-initialised: reaching it costs no call and no guard.
extern SimulatedBoard g_simulated;
inline SimulatedBoard& simulated() { return g_simulated; }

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
inline void simulate_set_output(int32_t number, int32_t state) { simulated().outputs.set(number, state); }

}  // namespace crvn
