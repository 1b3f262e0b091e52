// The command packet's builders and the reply buffer's readers.
#include "core/commands/command_packet.h"

#include <cstring>

namespace crvn {

// The length byte is stored atomically, so a flush that checks pending() without the mutex sees 0
// after a reset.
void CommandPacket::reset() {
  set_length_byte(0, 0);
  pos_ = 1;
}

// Any k outside 0 to 63 is ignored; for k 2, the length byte sits at 128 and appending starts at
// 129.
void CommandPacket::reset_sub(int k) {
  if (k < 0 || k >= kMaxSubPackets) return;
  set_length_byte(k * kSubSize, 0);
  sub_pos_[k] = static_cast<int32_t>(k * kSubSize + 1);
}

void CommandPacket::sub_add8(int k, uint32_t v) {
  if (k < 0 || k >= kMaxSubPackets) return;
  const size_t end = (size_t(k) + 1) * kSubSize;
  // Stops at the sub-packet's end, so sub-packet k holds at most 63 bytes after its length byte.
  if (size_t(sub_pos_[k]) >= end) return;
  buf_[sub_pos_[k]++] = static_cast<uint8_t>(v);
  const size_t at = size_t(k) * kSubSize;
  set_length_byte(at, static_cast<uint8_t>(__atomic_load_n(&buf_[at], __ATOMIC_RELAXED) + 1));
}

void CommandPacket::sub_add16(int k, uint32_t v) {
  sub_add8(k, v);
  sub_add8(k, v >> 8);
}

uint8_t ReplyBuffer::read8() {
  // Beyond 64 bytes it yields 0 but still advances the position.
  uint8_t b = pos_ < kSize ? buf_[pos_] : 0;
  ++pos_;
  return b;
}

uint16_t ReplyBuffer::read16() {
  uint16_t lo = read8();
  return static_cast<uint16_t>(lo | (read8() << 8));
}

uint32_t ReplyBuffer::read32() {
  uint32_t v = 0;
  // Little-endian: byte i goes to bits 8*i upward.
  for (int i = 0; i < 4; ++i) v |= uint32_t(read8()) << (8 * i);
  return v;
}

void ReplyBuffer::read_bytes(uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = read8();
}

CommandPacket& command_packet() {
  static CommandPacket p;
  return p;
}

ReplyBuffer& reply_buffer() {
  static ReplyBuffer r;
  return r;
}

void reset_command_packet() { command_packet().reset(); }

}  // namespace crvn
