// Helpers shared by the motion commands: the per-axis fields (one field per
// axis of a mask, B first down to X), the buffer-space figure handed back
// to the caller, and the flush of a pending local packet that a motion
// command runs as its own step, before its mask and buffer checks.
#pragma once
#include <cstdint>

#include "core/motion/axis_mask.h"
#include "core/commands/command_packet.h"

namespace crvn::motion {

constexpr int kAxes = 5;            // X, Y, Z, A, B
constexpr uint32_t kAllAxes = 0x1F;
constexpr int32_t kSimulatedBufferUse = 10;

// The axes (bits 0 to 4) of mask.
int axis_count(uint32_t mask);

// The mask of a relative move: a bit for each non-zero distance, ANDed with
// the axis-enable mask.
uint32_t relative_mask(const int32_t distance[kAxes]);

// The caller's mask ANDed with the axis-enable mask.
inline uint32_t enabled(uint32_t mask) { return mask & axis_enable_mask(); }

// Appends one 32-bit field per axis of mask, in the order B, A, Z, Y, X.
void add_axis_fields(CommandPacket& p, uint32_t mask, const int32_t value[kAxes]);

// Writes the optional buffer-space out-parameter.
inline void report_buffer_use(int32_t* buffer_use, int32_t value) {
  if (buffer_use) *buffer_use = value;
}

// The command's flush step: sends a pending local packet (waiting for the
// board mutex as long as it takes). 1 when nothing was pending or the
// write succeeded, else the failing result. The command's own Session then
// finds the packet empty unless another thread appended meanwhile, which
// it sends in turn.
int32_t flush_first();

}  // namespace crvn::motion
