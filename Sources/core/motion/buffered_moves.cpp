// The buffered moves: relative and absolute speed and profile moves (codes
// 1, 7, 6, 25) and the relative speed move collected in the local packet.
// Each is a row (code, trace text, buffer figure) and one of three paths:
// a relative move, an absolute move, or the local append.
#include <optional>

#include "core/motion/axis_offsets.h"
#include "core/commands/command_skeleton.h"
#include "core/commands/local_packet.h"
#include "core/motion/lookahead.h"
#include "core/motion/motion_packet.h"
#include "crvn2/motion.h"

using namespace crvn;
using cmd::u32;
using motion::kAxes;

namespace {

struct MoveRow {
  cmd::Row row;            // code and trace text; the fields are laid by the path
  int32_t use_base;        // BufferUse = use_base + use_per_axis * axes carried
  int32_t use_per_axis;
  bool lookahead;          // a speed move: feeds the look-ahead while frozen
  int32_t buffer_use(uint32_t mask) const { return use_base + use_per_axis * motion::axis_count(mask); }
};

constexpr MoveRow kMoveSpeedRelBuf{{1, {}, {}, "MoveSpeedRelBuf SPEED=%6d X=%d Y=%d Z=%d A=%d B=%d"}, 2, 2, true};
constexpr MoveRow kMoveSpeedRelLocalBuf{
    {1, {}, {}, "MoveSpeedRelLocalBuf SPEED=%6d X=%d Y=%d Z=%d A=%d B=%d"}, 2, 2, true};
constexpr MoveRow kMoveProfileRelBuf{{7, {}, {}, "MoveProfileRelBuf SPEED=%6d X=%d Y=%d Z=%d A=%d B=%d"}, 3, 1, false};
constexpr MoveRow kMoveProfileAbsBuf{
    {6, {}, {}, "MoveProfileAbsBuf AXES=0x%2X SPEED=%6d X=%7d Y=%7d Z=%7d A=%7d B=%7d"}, 3, 1, false};
constexpr MoveRow kMoveSpeedAbsBuf{
    {25, {}, {}, "MoveSpeedAbsBuf AXES=0x%2X SPEED=%6d X=%7d Y=%7d Z=%7d A=%7d B=%7d"}, 2, 2, true};

// A local packet whose length byte plus the next move's buffer figure
// reaches this is sent before the move is appended: the packet then never
// exceeds 63 bytes after its length byte.
constexpr uint32_t kLocalPacketThreshold = 50;

// Code, mask, one 32-bit field per carried axis (B..X), speed.
void lay_move(CommandPacket& p, uint8_t code, uint32_t mask, const int32_t v[kAxes], int32_t speed) {
  p.add8(code);
  p.add8(mask);
  motion::add_axis_fields(p, mask, v);
  p.add32(u32(speed));
}

// How every relative move starts: its trace line, then in simulation the
// positions moved at once. Returns the move's result when it ends here,
// nothing when it goes on to the board.
std::optional<int32_t> start_relative(const MoveRow& m, int32_t speed, const int32_t d[kAxes], int32_t* buffer_use) {
  if (trace::on()) cmd::trace(m.row.trace, {u32(speed), u32(d[0]), u32(d[1]), u32(d[2]), u32(d[3]), u32(d[4])});
  if (simulating()) {
    for (int k = 0; k < kAxes; ++k) simulated().position[k].fetch_add(d[k]);
    motion::report_buffer_use(buffer_use, motion::kSimulatedBufferUse);
    return 1;
  }
  if (!connected()) return 0;
  return std::nullopt;
}

// Codes 1 and 7 sent at once.
int32_t relative_move(const MoveRow& m, int32_t speed, const int32_t d[kAxes], int32_t* buffer_use) {
  if (const std::optional<int32_t> r = start_relative(m, speed, d, buffer_use)) return *r;
  if (m.lookahead && Frozen.load() != 0) LookAheadStep(motion::kAllAxes, d, u32(speed), true);
  const int32_t flushed = motion::flush_first();
  if (flushed != 1) {
    if (m.lookahead) motion::report_buffer_use(buffer_use, 0);
    return flushed;
  }
  const uint32_t mask = motion::relative_mask(d);
  if (mask == 0) {
    motion::report_buffer_use(buffer_use, 0);
    return 1;
  }
  motion::report_buffer_use(buffer_use, m.buffer_use(mask));
  cmd::Session s;
  if (!s) return s.status();
  s.packet().reset();
  lay_move(s.packet(), m.row.code, mask, d, speed);
  return s.write();
}

// Codes 6 and 25: coordinates plus the axis offsets.
int32_t absolute_move(const MoveRow& m, int32_t axes, int32_t speed, const int32_t c[kAxes], int32_t* buffer_use) {
  const uint32_t mask = motion::enabled(u32(axes));
  if (trace::on())
    cmd::trace(m.row.trace, {mask, u32(speed), u32(c[0]), u32(c[1]), u32(c[2]), u32(c[3]), u32(c[4])});
  int32_t target[kAxes];
  for (int k = 0; k < kAxes; ++k) target[k] = with_offset(k, c[k]);
  if (simulating()) {
    for (int k = 0; k < kAxes; ++k)
      if (mask & (1u << k)) simulated().position[k] = target[k];
    motion::report_buffer_use(buffer_use, motion::kSimulatedBufferUse);
    return 1;
  }
  if (!connected()) return 0;
  const int32_t flushed = motion::flush_first();
  if (flushed != 1) return flushed;
  if (speed == 0) {
    motion::report_buffer_use(buffer_use, 0);
    return 0;
  }
  if (mask == 0) {
    motion::report_buffer_use(buffer_use, 0);
    return 1;
  }
  if (m.lookahead && Frozen.load() != 0) LookAheadStep(mask, c, u32(speed), false);
  cmd::Session s;
  if (!s) return s.status();
  s.packet().reset();
  lay_move(s.packet(), m.row.code, mask, target, speed);
  motion::report_buffer_use(buffer_use, m.buffer_use(mask));
  return s.write();
}

// Code 1 appended to the local packet; nothing is written unless the
// packet must leave first to make room. The append holds the ticket taken
// at the start: a move that meets a disconnect (which sends the packet to
// its board and ends the connection) is refused with 0, never left in the
// packet for the next connection.
int32_t local_move(int32_t speed, const int32_t d[kAxes], int32_t* buffer_use) {
  const MoveRow& m = kMoveSpeedRelLocalBuf;
  const BoardTicket ticket;
  if (const std::optional<int32_t> r = start_relative(m, speed, d, buffer_use)) return *r;
  if (Frozen.load() != 0) LookAheadStep(motion::kAllAxes, d, u32(speed), true);
  const uint32_t mask = motion::relative_mask(d);
  if (mask == 0) {
    motion::report_buffer_use(buffer_use, 0);
    return 1;
  }
  const int32_t use = m.buffer_use(mask);
  motion::report_buffer_use(buffer_use, use);
  // The length is looked at under the board mutex, so the packet that is
  // measured is the one that grows.
  cmd::Session s(kCommandMutexMs, cmd::Session::Pending::kKeep, &ticket);
  if (!s) return s.status();
  CommandPacket& p = s.packet();
  if (p.length() + u32(use) >= kLocalPacketThreshold) {
    const int32_t r = flush_local_packet_locked();
    if (r != 1) return r;
  }
  if (!p.pending()) p.reset();
  lay_move(p, m.row.code, mask, d, speed);
  return 1;
}

}  // namespace

CRVN2_API int32_t _CRVN_MoveSpeedRelBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da, int32_t db,
                                        int32_t* buffer_use) {
  return cmd::guarded([&] {
    const int32_t d[kAxes] = {dx, dy, dz, da, db};
    return relative_move(kMoveSpeedRelBuf, speed, d, buffer_use);
  });
}

CRVN2_API int32_t _CRVN_MoveProfileRelBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da,
                                          int32_t db, int32_t* buffer_use) {
  return cmd::guarded([&] {
    const int32_t d[kAxes] = {dx, dy, dz, da, db};
    return relative_move(kMoveProfileRelBuf, speed, d, buffer_use);
  });
}

CRVN2_API int32_t _CRVN_MoveSpeedRelLocalBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da,
                                             int32_t db, int32_t* buffer_use) {
  return cmd::guarded([&] {
    const int32_t d[kAxes] = {dx, dy, dz, da, db};
    return local_move(speed, d, buffer_use);
  });
}

CRVN2_API int32_t _CRVN_MoveProfileAbsBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a,
                                          int32_t b, int32_t* buffer_use) {
  return cmd::guarded([&] {
    const int32_t c[kAxes] = {x, y, z, a, b};
    return absolute_move(kMoveProfileAbsBuf, mask, speed, c, buffer_use);
  });
}

CRVN2_API int32_t _CRVN_MoveSpeedAbsBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a,
                                        int32_t b, int32_t* buffer_use) {
  return cmd::guarded([&] {
    const int32_t c[kAxes] = {x, y, z, a, b};
    return absolute_move(kMoveSpeedAbsBuf, mask, speed, c, buffer_use);
  });
}

CRVN2_API int32_t _CRVN_MoveSpeedAbsLocalBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z,
                                             int32_t a, int32_t b, int32_t* buffer_use) {
  return _CRVN_MoveSpeedAbsBuf(mask, speed, x, y, z, a, b, buffer_use);
}
