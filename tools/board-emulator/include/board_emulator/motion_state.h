// The emulated board's motion side: the motion buffer (commands queued by
// the buffered codes and executed one by one), the freeze and release of
// that buffer, homing and probing runs, and what the status word shows of
// them. Time is counted in status reads, never in sleeps: each read of the
// status word reports the state as it is, then the board moves on by one
// step (one queued command executed unless frozen, one read less of a
// running homing or probe).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace emu {

struct BoardState;

// Status bits of the motion side.
constexpr uint32_t kStsMovingMask = 0x1Fu;  // XMoving .. BMoving
constexpr uint32_t kStsBufFreeze = 1u << 6;
constexpr uint32_t kStsLocked = 1u << 8;
constexpr uint32_t kStsHoming = 1u << 10;
constexpr uint32_t kStsProbing = 1u << 12;
constexpr uint32_t kStsProbeError = 1u << 13;

// One command waiting in the motion buffer.
struct QueuedCommand {
  uint8_t code = 0;
  uint32_t mask = 0;       // axes (bits 0 to 4) whose positions it sets or moves
  bool relative = false;   // value[] are distances, else targets
  int32_t value[5] = {};   // X, Y, Z, A, B
  uint32_t number = 0;     // output, analog output or user-memory number
  uint32_t argument = 0;   // its state or value
};

struct MotionState {
  std::deque<QueuedCommand> queue;
  // Commands executed from the buffer so far, in order (their codes).
  std::vector<uint8_t> executed;
  // Every decoded motion command, counted per code.
  std::map<uint8_t, int> received;

  bool frozen = false;
  // Buffer length at each freeze (code 11) and each release (code 56), in
  // order: {true, n} frozen with n queued, {false, n} released with n queued.
  struct FreezeEvent {
    bool frozen;
    size_t queued;
  };
  std::vector<FreezeEvent> freeze_events;

  // Homing: a run lasts homing_reads status reads (the Homing bit shows on
  // each), then the homed axes read position 0.
  int homing_reads = 2;
  int homing_left = 0;
  uint32_t homing_axes = 0;

  // Probing: a run lasts probe_reads status reads; then ProbeError shows
  // when probe_fails, else the probe result becomes probe_value. The error
  // bit stays until the next probe starts.
  int probe_reads = 3;
  bool probe_fails = false;
  int32_t probe_value = 0;
  int probing_left = 0;
  bool probe_error = false;

  bool locked = false;              // code 92
  uint32_t speed_axes = 0;          // code 96
  uint32_t speed = 0;
  uint32_t slow_stopped_axes = 0;   // code 41
  uint32_t override_state = 0;      // code 23
  uint32_t thc_state[2] = {};       // code 26
};

// The status word `status` as the motion side shows it now (BufEmpty
// cleared while commands are queued; BufFreeze, Locked, Homing, Probing,
// ProbeError set while they hold), then one step of the board.
uint32_t motion_status_read(BoardState& s, uint32_t status);

// Executes one queued command on the board's state.
void execute_queued(BoardState& s, const QueuedCommand& c);
// Executes every queued command, frozen or not, as a board that has run
// until its buffer is empty.
void drain_motion_queue(BoardState& s);

}  // namespace emu
