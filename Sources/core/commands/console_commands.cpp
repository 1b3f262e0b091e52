// Console, user-bit and SPI exports: the BASIC interpreter's byte stream,
// the board's user bit area and the pass-through SPI transfer. None traces.
#include "core/commands/command_skeleton.h"
#include "core/commands/reply_decode.h"
#include "crvn2/commands.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;

namespace {

// Code 98 with one 1-byte field, the kind; no reply fields and no trace text, as with the other
// two rows below.
constexpr Row kBasicControl{98, {1}, {}, nullptr};
constexpr Row kMBControl{100, {1}, {}, nullptr};
constexpr Row kExtSPIControl{99, {1}, {}, nullptr};

// Reply lengths handed to transact: the console read waits for a full 64-byte reply, the console
// send for 4 bytes and the user-bit read for 14.
constexpr uint32_t kConsoleReadReply = 64;
constexpr uint32_t kConsoleSendReply = 4;
constexpr uint32_t kUserBitsReply = 14;
// An exception during a console or user-bit transfer gives 3.
constexpr int32_t kOnException = 3;

// Bit 0 becomes bit 7.
uint8_t reverse_bits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= static_cast<uint8_t>(0x80u >> i);
  return r;
}

}  // namespace

CRVN2_API int32_t _CRVN_BasicControl(int32_t kind, uint8_t* buffer) {
  return cmd::guarded(
      [&] {
        if (simulating()) {
          // The simulated board has nothing to say and no room to report:
          // the caller never reads its own stale bytes as an answer.
          if (buffer != nullptr && kind == 0) buffer[0] = 0;
          if (buffer != nullptr && kind == 1) buffer[0] = buffer[1] = 0;
          return 1;
        }
        if (!connected()) return 0;
        // Only kinds 0 and 1 touch buffer, so only they refuse a null one; any other kind takes
        // the board mutex and returns 1 without sending.
        if ((kind == 0 || kind == 1) && buffer == nullptr) return 0;
        // For kind 1, buffer[0] is the byte count n and buffer[1] to buffer[n] are the bytes. A
        // count above kConsoleSendMax is refused before the mutex is taken.
        if (kind == 1 && buffer[0] > cmd::kConsoleSendMax) return 0;
        cmd::Session s;
        if (!s) return s.status();
        if (kind == 0) {
          s.build(kBasicControl, {0});
          const int32_t r = s.transact(kBasicControl.code, kConsoleReadReply);
          // The count is cleared whatever the transaction's result, so a failed read still leaves
          // the caller with an empty answer.
          buffer[0] = 0;
          if (r != 1) return r;
          // A reply the decoder refuses is handed to reject_reply, and its result is returned
          // instead of 1.
          return cmd::decode_console_read(s.reply(), buffer) == 1 ? 1 : s.reject_reply();
        }
        if (kind == 1) {
          // n is read before the packet is built. Example: buffer {3, 'a', 'b', 'c'} sends kind 1,
          // the count 3, then the three bytes.
          const uint8_t n = buffer[0];
          s.build(kBasicControl, {1});
          s.packet().add8(n);
          for (uint32_t i = 1; i <= n; ++i) s.packet().add8(buffer[i]);
          const int32_t r = s.transact(kBasicControl.code, kConsoleSendReply);
          if (r != 1) return r;
          // The reply is decoded back into buffer, over the bytes that were just sent.
          cmd::decode_console_space(s.reply(), buffer);
          return 1;
        }
        return 1;  // other kinds send nothing
      },
      kOnException);
}

CRVN2_API int32_t _CRVN_MBControl(int32_t kind, uint8_t* area) {
  return cmd::guarded(
      [&] {
        if (simulating()) return 1;
        if (!connected()) return 0;
        // area is needed by kinds 0 to 2 only; other kinds fall to the default case after the
        // mutex is taken.
        if (kind >= 0 && kind <= 2 && area == nullptr) return 0;
        cmd::Session s;
        if (!s) return s.status();
        switch (kind) {
          case 0: {  // the whole area, each byte bit-reversed
            s.build(kMBControl, {0});
            // area must hold kUserBitArea bytes, and every one goes out bit-reversed.
            for (uint32_t i = 0; i < cmd::kUserBitArea; ++i) s.packet().add8(reverse_bits(area[i]));
            return s.write();
          }
          case 1: {
            s.build(kMBControl, {1});
            const int32_t r = s.transact(kMBControl.code, kUserBitsReply);
            if (r != 1) return r;
            cmd::decode_user_bits(s.reply(), area);
            return 1;
          }
          case 2:
            s.build(kMBControl, {2});
            // area[0] is the high byte and area[1] the low byte of one 16-bit field, then area[2]
            // as a byte: {0x01, 0x02, 0x07} sends 0x0102 then 0x07.
            s.packet().add16(uint32_t(area[0]) << 8 | area[1]);
            s.packet().add8(area[2]);
            return s.write();
          default:
            return 1;  // other kinds send nothing
        }
      },
      kOnException);
}

CRVN2_API int32_t _CRVN_ExtSPIControl(int32_t length, const uint8_t* out_bytes, uint8_t* in_bytes) {
  return cmd::guarded([&] {
    if (simulating()) return 1;
    if (!connected()) return 0;
    const uint32_t n = u32(length);
    // The buffers are needed only when there is something to transfer; with n = 0 the command goes
    // out with no data bytes.
    if (n > cmd::kSpiMax || (n > 0 && (out_bytes == nullptr || in_bytes == nullptr))) return 0;
    cmd::Session s;
    if (!s) return s.status();
    s.build(kExtSPIControl, {n});
    for (uint32_t i = 0; i < n; ++i) s.packet().add8(out_bytes[i]);
    // The reply carries the n input bytes plus 3 more: for n = 4, transact expects 7 bytes.
    const int32_t r = s.transact(kExtSPIControl.code, n + 3);
    if (r != 1) return r;
    return cmd::decode_spi(s.reply(), n, in_bytes) == 1 ? 1 : s.reject_reply();
  });
}
