// Fuzz target for the decoding of board replies: the first byte picks the
// decoder and its parameter, the rest is the reply as the board sent it
// (copied into the 64-byte reply buffer as the transaction would). Every
// decoder must stay inside the reply buffer and the caller's buffer, whose
// sizes here are exactly what the exports promise.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/commands/command_packet.h"
#include "core/commands/masked_query.h"
#include "core/commands/reply_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  crvn::ReplyBuffer reply;
  const size_t n = size - 1 < crvn::ReplyBuffer::kSize ? size - 1 : crvn::ReplyBuffer::kSize;
  std::memcpy(reply.data(), data + 1, n);
  reply.received = static_cast<uint32_t>(n);
  reply.reset_position();
  reply.read8();  // the echo, as the transaction checks it
  switch (selector % 5) {
    case 0: {
      std::vector<uint8_t> console(62);
      crvn::cmd::decode_console_read(reply, console.data());
      break;
    }
    case 1: {
      std::vector<uint8_t> space(2);
      crvn::cmd::decode_console_space(reply, space.data());
      break;
    }
    case 2: {
      std::vector<uint8_t> area(crvn::cmd::kUserBitArea);
      crvn::cmd::decode_user_bits(reply, area.data());
      break;
    }
    case 3: {
      const uint32_t length = (selector / 5) % (crvn::cmd::kSpiMax + 1);
      std::vector<uint8_t> in(length);
      crvn::cmd::decode_spi(reply, length, in.data());
      break;
    }
    default: {
      const int items = (selector / 5) % (crvn::cmd::kMaxMaskedItems + 1);
      std::vector<uint32_t> values(items);
      crvn::cmd::read_masked_values(reply, items, values.data());
      // Readers past the end of the buffer yield zeros, never stray bytes.
      for (int i = 0; i < 80; ++i) reply.read32();
      break;
    }
  }
  return 0;
}
