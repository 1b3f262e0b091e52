// Field readers shared by the motion tables of the board model: one field
// per axis of a mask, B first down to X, logged under the axis's name.
#pragma once
#include <cstdint>

#include "board_emulator/board_model.h"

namespace emu::motion_fields {

constexpr const char* kAxisNames[5] = {"X", "Y", "Z", "A", "B"};

// Reads one signed 32-bit value per axis (bits 0 to 4) of mask into v
// (indexed X..B); the other entries are left as they are.
inline void read_axes(FieldReader& f, uint32_t mask, int32_t v[5]) {
  for (int k = 4; k >= 0; --k)
    if (mask & (1u << k)) v[k] = f.i32(kAxisNames[k]);
}

// Counts a decoded command that was read whole.
inline bool count(BoardModel& m, FieldReader& f, uint8_t code) {
  if (!f.ok()) return false;
  ++m.s().motion.received[code];
  return true;
}

}  // namespace emu::motion_fields
