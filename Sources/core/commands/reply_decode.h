// Decoders of the replies whose layout depends on the reply itself (the
// console read's count, the SPI length echo) or that reorder bytes (the
// user-bit area). Each works on a complete reply whose read position stands
// after the echo, and never reads or writes outside its buffers.
#pragma once
#include <cstdint>

#include "core/commands/command_packet.h"

namespace crvn::cmd {

constexpr uint32_t kConsoleReadMax = 61;   // bytes a console read can carry
constexpr uint32_t kConsoleSendMax = 60;   // bytes a console send can carry
constexpr uint32_t kSpiMax = 61;           // bytes of one SPI transfer
constexpr uint32_t kUserBitArea = 12;

// Console read: the count n, then n bytes into buffer[1..n], n into
// buffer[0]. A count above 61 gives 3 and leaves buffer untouched.
int32_t decode_console_read(ReplyBuffer& reply, uint8_t* buffer);
// Console send: the board's free console space (16-bit), stored high byte
// first into buffer[0..1].
void decode_console_space(ReplyBuffer& reply, uint8_t* buffer);
// User-bit area: three 32-bit words, each stored high byte first.
void decode_user_bits(ReplyBuffer& reply, uint8_t* area);
// SPI transfer: the echoed length must be `length` (else 3, nothing copied),
// then `length` bytes into in.
int32_t decode_spi(ReplyBuffer& reply, uint32_t length, uint8_t* in);

}  // namespace crvn::cmd
