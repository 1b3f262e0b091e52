// Reply decoders of the console, user-bit and SPI commands.
#include "core/commands/reply_decode.h"

namespace crvn::cmd {

int32_t decode_console_read(ReplyBuffer& reply, uint8_t* buffer) {
  const uint8_t n = reply.read8();
  // Checked before any write, so buffer needs room for at most 62 bytes: the count byte plus 61.
  if (n > kConsoleReadMax) return 3;
  buffer[0] = n;
  reply.read_bytes(buffer + 1, n);
  return 1;
}

void decode_console_space(ReplyBuffer& reply, uint8_t* buffer) {
  const uint16_t space = reply.read16();
  // Example: space 300 (0x012C) stores 0x01 into buffer[0], then 0x2C into buffer[1].
  buffer[0] = static_cast<uint8_t>(space >> 8);
  buffer[1] = static_cast<uint8_t>(space);
}

void decode_user_bits(ReplyBuffer& reply, uint8_t* area) {
  uint8_t data[kUserBitArea];
  reply.read_bytes(data, kUserBitArea);
  // Each 4-byte word is reversed: area[0] takes data[3], area[3] takes data[0], and area[4] takes
  // data[7].
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t m = 0; m < 4; ++m) area[4 * k + m] = data[4 * k + 3 - m];
}

int32_t decode_spi(ReplyBuffer& reply, uint32_t length, uint8_t* in) {
  if (length > kSpiMax || reply.read8() != length) return 3;
  reply.read_bytes(in, length);
  return 1;
}

}  // namespace crvn::cmd
