// The library-wide command packet and reply buffer. One packet is built at
// a time (by the owner of the board mutex): a length byte counting the bytes
// that follow, the command code, then little-endian fields. The same 4096
// bytes also hold the pulse stream's 64-byte sub-packets. A reply is a count
// byte, the echoed code and little-endian values, read with a position that
// a query resets to 1.
#pragma once
#include <cstddef>
#include <cstdint>

namespace crvn {

class CommandPacket {
 public:
  static constexpr size_t kSize = 4096;
  static constexpr size_t kSubSize = 64;
  static constexpr int kMaxSubPackets = static_cast<int>(kSize / kSubSize);

  // Length byte 0, append position 1. A pending local packet is gone.
  void reset();
  // Appends the low 8, 16, 24 or 32 bits of v, low byte first, and adds the
  // width to the length byte. width must be 1 to 4. The append position is
  // 8-bit, as the length byte: one packet carries at most 255 bytes.
  void add(unsigned width, uint32_t v) {
    // pos_ 0 is 256 bytes after the length byte: full.
    const unsigned room = pos_ == 0 ? 0u : 256u - pos_;
    unsigned n = width < 4u ? width : 4u;
    if (n > room) n = room;
    for (unsigned i = 0; i < n; ++i) buf_[pos_ + i] = static_cast<uint8_t>(v >> (8 * i));
    pos_ = static_cast<uint8_t>(pos_ + n);  // 8-bit: stays inside the first 256 bytes
    set_length_byte(0, static_cast<uint8_t>(length() + n));
  }
  void add8(uint32_t v) { add(1, v); }
  void add16(uint32_t v) { add(2, v); }
  void add24(uint32_t v) { add(3, v); }
  void add32(uint32_t v) { add(4, v); }

  // The length byte is stored atomically so that a flush may look at it
  // without the board mutex; every other byte belongs to the mutex owner.
  uint8_t length() const { return __atomic_load_n(&buf_[0], __ATOMIC_RELAXED); }
  // A local packet is pending exactly when the length byte is not 0.
  bool pending() const { return length() != 0; }
  // The bytes to send: the length byte plus the bytes it counts.
  const uint8_t* data() const { return buf_; }
  size_t wire_size() const { return size_t(length()) + 1; }

  // Sub-packet k (0 to 63) at offset 64*k: its own length byte and append
  // position. The builders never write past the sub-packet's 64 bytes.
  void reset_sub(int k);
  void sub_add8(int k, uint32_t v);
  void sub_add16(int k, uint32_t v);

 private:
  void set_length_byte(size_t at, uint8_t v) { __atomic_store_n(&buf_[at], v, __ATOMIC_RELAXED); }
  uint8_t buf_[kSize] = {};
  uint8_t pos_ = 1;
  int32_t sub_pos_[kMaxSubPackets] = {};
};

// One reply read from the board. Readers past the 64 bytes return 0 bytes
// rather than read outside the buffer.
class ReplyBuffer {
 public:
  static constexpr size_t kSize = 64;

  uint8_t* data() { return buf_; }
  const uint8_t* data() const { return buf_; }
  // Bytes the last read delivered.
  uint32_t received = 0;

  void reset_position() { pos_ = 1; }
  uint8_t read8();
  uint16_t read16();
  uint32_t read32();
  // Copies n bytes from the read position (n bounded by the buffer).
  void read_bytes(uint8_t* out, size_t n);
  uint8_t position() const { return pos_; }

 private:
  uint8_t buf_[kSize] = {};
  uint8_t pos_ = 1;
};

// The library's packet and reply buffer. Only the owner of the board mutex
// touches them.
CommandPacket& command_packet();
ReplyBuffer& reply_buffer();

// Empties the command packet. Start-up calls it at load; the transport's
// _MPUSBWrite calls it after every write, whatever buffer it was given.
void reset_command_packet();

}  // namespace crvn
