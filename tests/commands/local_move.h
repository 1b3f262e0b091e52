// A stand-in for the buffered relative move that collects itself in the
// local packet: code 1, mask 0x01 (X), a 32-bit distance, a 32-bit speed,
// appended under the board mutex without sending, the packet flushed first
// once it would reach 50 bytes. The model learns code 1 from a table of its
// own, as a command family would add it.
#pragma once
#include "board_emulator/board_model.h"
#include "core/commands/command_skeleton.h"
#include "core/commands/local_packet.h"

namespace crvn::testing {

inline int32_t append_local_move(int32_t dx, int32_t speed = 100) {
  cmd::Session s(kCommandMutexMs, cmd::Session::Pending::kKeep);
  if (!s) return s.status();
  CommandPacket& p = s.packet();
  if (p.length() + 4 >= 50) {
    const int32_t r = flush_local_packet_locked();
    if (r != 1) return r;
  }
  if (!p.pending()) p.reset();
  p.add8(1);
  p.add8(0x01);
  p.add32(cmd::u32(dx));
  p.add32(cmd::u32(speed));
  return 1;
}

inline std::optional<emu::ReplyValues> model_local_move(emu::BoardModel& m, emu::FieldReader& f) {
  const uint32_t mask = f.u8("mask");
  int32_t dx = 0;
  for (int axis = 4; axis >= 0; --axis)
    if (mask & (1u << axis)) {
      const int32_t d = static_cast<int32_t>(f.u32("dist"));
      if (axis == 0) dx = d;
    }
  f.u32("speed");
  if (f.ok()) m.s().position[0] += dx;
  return std::nullopt;
}

inline const emu::CommandDef kLocalMoveRows[] = {{1, "MoveSpeedRel", model_local_move}};
inline emu::CommandTable local_move_table() { return {kLocalMoveRows, 1}; }

}  // namespace crvn::testing
