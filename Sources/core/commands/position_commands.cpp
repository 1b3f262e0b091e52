// Position, homing and torch-height exports: the position write (code 67),
// homing (71) with its wait for an idle board, the THC target (74) and the
// buffered THC state (26).
#include "core/commands/command_skeleton.h"
#include "core/motion/motion_packet.h"
#include "core/motion/status_wait.h"
#include "crvn2/motion.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;
using motion::kAxes;

namespace {

constexpr Row kWritePosition{67, {1}, {}, "WritePosition "};
constexpr Row kMachineHome{71, {1}, {}, "MachineHome "};
constexpr Row kSetTHCTarget{74, {4}, {}, "SetTHCTarget to %d"};
constexpr Row kSetTHCStateBuf{26, {1, 1}, {}, "SetTHCStateBuf %d"};

constexpr const char* kPositionLabels[kAxes] = {" X=%d", " Y=%d", " Z=%d", " A=%d", " B=%d"};
constexpr const char* kHomeLabels[kAxes] = {" XMax=%d", " YMax=%d", " ZMax=%d", " AMax=%d", " BMax=%d"};

constexpr int64_t kHomingPollMs = 5;
constexpr int64_t kAfterHomingMs = 2;

// One line: the row's text, then a label per axis of mask, X first.
void trace_axes(const Row& row, const char* const labels[kAxes], uint32_t mask, const int32_t v[kAxes]) {
  if (!trace::on()) return;
  trace::Line line;
  line.add("%s", row.trace);
  for (int k = 0; k < kAxes; ++k)
    if (mask & (1u << k)) cmd::trace_add(line, labels[k], {u32(v[k])});
  line.emit();
}

// Mask byte and one 32-bit value per axis of mask (B..X); with a ticket,
// only to the ticket's board.
int32_t send_axes(const Row& row, uint32_t mask, const int32_t v[kAxes], const BoardTicket* ticket = nullptr) {
  cmd::Session s(kCommandMutexMs, cmd::Session::Pending::kSend, ticket);
  if (!s) return s.status();
  s.build(row, {mask});
  motion::add_axis_fields(s.packet(), mask, v);
  return s.write();
}

// Homing starts only on an idle board: nothing left in the buffer and no
// homing running.
bool board_busy(uint32_t status) {
  return (status & motion::kStsHoming) != 0 || (status & motion::kStsBufEmpty) == 0;
}

}  // namespace

CRVN2_API int32_t _CRVN_WritePosition(int32_t mask, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b) {
  return cmd::guarded([&] {
    const int32_t v[kAxes] = {x, y, z, a, b};
    trace_axes(kWritePosition, kPositionLabels, u32(mask), v);
    if (simulating()) return 1;
    if (!connected()) return 0;
    const int32_t flushed = motion::flush_first();
    if (flushed != 1) return flushed;
    const uint32_t masked = motion::enabled(u32(mask));
    if (masked == 0) return 1;
    return send_axes(kWritePosition, masked, v);
  });
}

CRVN2_API int32_t _CRVN_MachineHome(int32_t mask, int32_t x_max, int32_t y_max, int32_t z_max, int32_t a_max,
                                    int32_t b_max) {
  return cmd::guarded([&] {
    const int32_t v[kAxes] = {x_max, y_max, z_max, a_max, b_max};
    const uint32_t masked = motion::enabled(u32(mask));
    trace_axes(kMachineHome, kHomeLabels, masked, v);
    const BoardTicket ticket;
    if (simulating()) return 1;
    if (!connected()) return 0;
    const int32_t flushed = motion::flush_first();
    if (flushed != 1) return flushed;
    uint32_t status = 0;
    const int32_t idle =
        motion::wait_while(ticket, &status, kHomingPollMs, board_busy, [] { CRVN_TRACE("X"); });
    if (idle != 1) return idle;
    // Sent also with an empty mask; only to the board that was found idle.
    const int32_t r = send_axes(kMachineHome, masked, v, &ticket);
    if (r == 1) platform::sleep_ms(kAfterHomingMs);
    return r;
  });
}

CRVN2_API int32_t _CRVN_SetTHCTarget(int32_t target) {
  return cmd::guarded([&] {
    cmd::trace(kSetTHCTarget.trace, {u32(target)});
    if (simulating()) return 1;
    // Targets 0 and 1024 are not sent, unless the host identified itself
    // as application 99.
    if (ApplicationId.load() != kSpecialApplicationId && (target == 0 || target == 1024)) {
      CRVN_TRACE("SetTHCTarget Skipped because target is %d", target);
      return 1;
    }
    if (!connected()) return 0;
    cmd::Session s;
    if (!s) return s.status();
    return s.send(kSetTHCTarget, {u32(target)});
  });
}

CRVN2_API int32_t _CRVN_SetTHCStateBuf(int32_t state, int32_t second) {
  return cmd::guarded(
      [&] { return cmd::send_command(kSetTHCStateBuf, {u32(state), u32(second)}, {u32(state)}); });
}
