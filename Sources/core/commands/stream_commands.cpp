// The pulse stream (several 64-byte sub-packets in one write) and the
// switch of the board into its boot loader.
#include "core/motion/axis_mask.h"
#include "core/commands/command_skeleton.h"
#include "crvn2/commands.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;

namespace {

constexpr Row kSwitchToBootLoader{90, {4}, {}, "Switch to boot loader mode"};
constexpr uint8_t kPulsesCode = 93;
constexpr int32_t kPulsesPerSub = 59;
constexpr int32_t kMaxPulses = kPulsesPerSub * CommandPacket::kMaxSubPackets;  // 3776
constexpr uint32_t kPulseClock = 80000000;
constexpr int32_t kBufferUsePerSub = 18;

}  // namespace

CRVN2_API int32_t _CRVN_PushPulsesData(const uint8_t* bytes, int32_t count, uint32_t rate, int32_t* buffer_use) {
  return cmd::guarded([&] {
    CRVN_TRACE("Send Pulses data ");
    if (simulating()) return 1;
    if (!connected()) return 0;
    if (count <= 0) {
      if (buffer_use) *buffer_use = 0;
      return 1;
    }
    // The period must be a real 16-bit figure (a rate above the clock gives
    // period 0, no period at all, as rate 0 does), and the pulses must fit
    // the packet.
    const uint32_t period = rate != 0 ? kPulseClock / rate : 0;
    if (period == 0 || period > 0xFFFFu || count > kMaxPulses || bytes == nullptr) return 0;
    const uint8_t enabled = static_cast<uint8_t>(axis_enable_mask());
    cmd::Session s;
    if (!s) return s.status();
    CommandPacket& p = s.packet();
    p.reset();
    const int32_t subs = (count + kPulsesPerSub - 1) / kPulsesPerSub;
    for (int32_t i = 0; i < count; ++i) {
      const int k = i / kPulsesPerSub;
      if (i % kPulsesPerSub == 0) {
        p.reset_sub(k);
        p.sub_add8(k, kPulsesCode);
        const int32_t left = count - i;
        p.sub_add8(k, u32(left < kPulsesPerSub ? left : kPulsesPerSub));
        p.sub_add16(k, period);
      }
      p.sub_add8(k, bytes[i] & enabled);
    }
    if (buffer_use) *buffer_use = kBufferUsePerSub * subs;
    return s.write_raw(size_t(count) + 5u * size_t(subs));
  });
}

CRVN2_API int32_t _CRVN_SwitchToBootLoaderMode(int32_t value) {
  return cmd::guarded([&] {
    cmd::trace(kSwitchToBootLoader.trace);
    if (simulating()) return 1;
    if (!connected()) return 0;
    cmd::Session s;
    if (!s) return s.status();
    s.build(kSwitchToBootLoader, {u32(value)});
    // The board leaves its normal mode: every command fails until the next connect.
    Connected = 0;
    return s.write();
  });
}
