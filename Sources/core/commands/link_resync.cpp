// The probe of the resynchronisation: a system-information query (code 76,
// no side effect on the board) of 14, 13 or 12 of the board's 15 items in
// turn, whose reply is the count byte, the echo 76 and 4 bytes an item.
#include "core/commands/link_resync.h"

#include <atomic>
#include <chrono>

#include "core/usb/usb_exchange.h"
#include "platform/last_error.h"

namespace crvn {

namespace {

constexpr uint8_t kProbeCode = 76;
constexpr uint32_t kProbeItems[] = {14, 13, 12};
constexpr size_t kProbeKinds = sizeof(kProbeItems) / sizeof(kProbeItems[0]);
// Messages that may come before the probe's reply: the replies of the
// failed queries. More than this is not a board that answers in order.
constexpr int kMaxDropped = 8;
// Every reply fits one 64-byte read.
constexpr uint32_t kReadSize = 64;

std::atomic<bool> g_out_of_step{false};
std::atomic<uint32_t> g_probes{0};

using Clock = std::chrono::steady_clock;

// What is left of read_ms since start (kWaitForever stays unlimited; 0:
// a read that only takes what has come).
uint32_t left_of(uint32_t read_ms, Clock::time_point start) {
  if (read_ms == usb::kWaitForever) return read_ms;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return spent >= read_ms ? 0 : read_ms - static_cast<uint32_t>(spent);
}

}  // namespace

void mark_out_of_step() { g_out_of_step.store(true, std::memory_order_relaxed); }
bool out_of_step() { return g_out_of_step.load(std::memory_order_relaxed); }
void reset_step() { g_out_of_step.store(false, std::memory_order_relaxed); }

usb::ExchangeResult resync(MPUSB_HANDLE w, MPUSB_HANDLE r, uint32_t write_ms, uint32_t read_ms) {
  const uint32_t items = kProbeItems[g_probes.fetch_add(1, std::memory_order_relaxed) % kProbeKinds];
  const uint32_t mask = (1u << items) - 1;
  const uint8_t probe[6] = {5, kProbeCode, uint8_t(mask), uint8_t(mask >> 8), uint8_t(mask >> 16), uint8_t(mask >> 24)};
  const uint32_t expected = 2 + 4 * items;
  const Clock::time_point start = Clock::now();
  uint8_t reply[kReadSize];
  uint32_t got = 0;
  usb::ExchangeResult result =
      usb::write_then_read(w, probe, sizeof probe, write_ms, r, reply, kReadSize, &got, read_ms);
  for (int dropped = 0; result == usb::ExchangeResult::kDone; ++dropped) {
    if (got == expected && reply[1] == kProbeCode) {
      reset_step();
      return result;
    }
    if (dropped == kMaxDropped) {
      platform::set_last_error(platform::kErrorGenFailure);
      return usb::ExchangeResult::kReadFailed;
    }
    // Once the time is spent, a read still takes what has already come.
    if (_MPUSBRead(r, reply, kReadSize, &got, left_of(read_ms, start)) != 1)
      return usb::ExchangeResult::kReadFailed;
  }
  return result;
}

}  // namespace crvn
