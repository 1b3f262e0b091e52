// The requests whose replies are unaccounted for, and the probe: a
// system-information query (code 76) of the first n of the board's items,
// whose reply is the count byte, the echo 76 and 4 bytes an item. The
// probes use n from 2 to 15 (14 shapes), in turn from where the last one
// left off, so a probe's reply still queued after a misread is not the
// next probe's shape either. One item is left out: the connect asks for
// item 6 alone, and that query then checks that the connect's probe found
// its own reply.
#include "core/commands/link_resync.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "core/usb/usb_exchange.h"
#include "platform/last_error.h"

namespace crvn {

namespace {

constexpr uint8_t kProbeCode = 76;
constexpr uint32_t kProbeItems[] = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15};
constexpr uint32_t kProbeKinds = sizeof(kProbeItems) / sizeof(kProbeItems[0]);
// Every reply fits one 64-byte read.
constexpr uint32_t kReadSize = 64;
// Replies one transaction reads at most before it gives up (a board that
// floods the pipe); what is unaccounted for stays for the next one.
constexpr int kMaxReadsPerResync = 64;

constexpr uint32_t probe_length(uint32_t items) { return 2 + 4 * items; }

// The requests whose replies are unaccounted for, oldest first. While out
// of step no query of the host is written, so this holds at most the one
// query that put the link out of step and one probe of each shape.
struct Unanswered {
  static constexpr uint32_t kCap = kProbeKinds + 2;
  ReplyShape shapes[kCap] = {};
  uint32_t count = 0;

  void push(ReplyShape s) {
    if (count == kCap) drop_through(0);  // not reached: see the bound above
    shapes[count++] = s;
  }
  void drop_through(uint32_t i) {
    uint32_t k = 0;
    for (uint32_t j = i + 1; j < count; ++j) shapes[k++] = shapes[j];
    count = k;
  }
  bool has(ReplyShape s) const {
    for (uint32_t i = 0; i < count; ++i)
      if (shapes[i].code == s.code && shapes[i].length == s.length) return true;
    return false;
  }
  // A reply came: when it matches a request, that request and every one
  // before it are settled (the board answers in order).
  void settle(const uint8_t* reply, uint32_t got) {
    if (got < 2) return;
    for (uint32_t i = count; i-- > 0;) {
      if (shapes[i].code == reply[1] && shapes[i].length == got) {
        drop_through(i);
        return;
      }
    }
  }
};

std::mutex g_mu;  // guards g_unanswered and g_next_probe
Unanswered g_unanswered;
uint32_t g_next_probe = 0;
std::atomic<bool> g_out_of_step{false};

// The next probe's item count whose shape none of u has, or 0 when every
// shape is taken. g_mu held.
uint32_t choose_probe_locked(const Unanswered& u) {
  for (uint32_t k = 0; k < kProbeKinds; ++k) {
    const uint32_t items = kProbeItems[(g_next_probe + k) % kProbeKinds];
    if (!u.has(ReplyShape{kProbeCode, probe_length(items)})) {
      g_next_probe = (g_next_probe + k + 1) % kProbeKinds;
      return items;
    }
  }
  return 0;
}

using Clock = std::chrono::steady_clock;

// What is left of read_ms since start (kWaitForever stays unlimited; 0:
// a read that only takes what has come).
uint32_t left_of(uint32_t read_ms, Clock::time_point start) {
  if (read_ms == usb::kWaitForever) return read_ms;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return spent >= read_ms ? 0 : read_ms - static_cast<uint32_t>(spent);
}

void store(const Unanswered& u) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_unanswered = u;
}

}  // namespace

void mark_out_of_step(ReplyShape unanswered) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_unanswered.push(unanswered);
  g_out_of_step.store(true, std::memory_order_relaxed);
}

void start_out_of_step() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_unanswered = Unanswered{};
  g_out_of_step.store(true, std::memory_order_relaxed);
}

bool out_of_step() { return g_out_of_step.load(std::memory_order_relaxed); }

void reset_step() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_unanswered = Unanswered{};
  g_next_probe = 0;
  g_out_of_step.store(false, std::memory_order_relaxed);
}

usb::ExchangeResult resync(MPUSB_HANDLE w, MPUSB_HANDLE r, uint32_t write_ms, uint32_t read_ms) {
  Unanswered u;
  uint32_t items;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    u = g_unanswered;
    items = choose_probe_locked(u);
    // The probe counts as sent from here: a write that failed may still
    // have reached the board.
    if (items != 0) g_unanswered.push(ReplyShape{kProbeCode, probe_length(items)});
  }
  const Clock::time_point start = Clock::now();
  uint8_t reply[kReadSize];
  uint32_t got = 0;
  usb::ExchangeResult result;
  if (items != 0) {
    u.push(ReplyShape{kProbeCode, probe_length(items)});
    const uint32_t mask = (1u << items) - 1;
    const uint8_t probe[6] = {5, kProbeCode, uint8_t(mask), uint8_t(mask >> 8), uint8_t(mask >> 16),
                              uint8_t(mask >> 24)};
    result = usb::write_then_read(w, probe, sizeof probe, write_ms, r, reply, kReadSize, &got, read_ms);
  } else {
    // Every shape is taken: wait for the replies already asked for.
    result = _MPUSBRead(r, reply, kReadSize, &got, read_ms) == 1 ? usb::ExchangeResult::kDone
                                                                 : usb::ExchangeResult::kReadFailed;
  }
  for (int reads = 1; result == usb::ExchangeResult::kDone; ++reads) {
    u.settle(reply, got);
    if (u.count == 0) {
      store(u);
      g_out_of_step.store(false, std::memory_order_relaxed);
      return result;
    }
    if (reads == kMaxReadsPerResync) {
      store(u);
      platform::set_last_error(platform::kErrorGenFailure);
      return usb::ExchangeResult::kReadFailed;
    }
    // Once the time is spent, a read still takes what has already come.
    if (_MPUSBRead(r, reply, kReadSize, &got, left_of(read_ms, start)) != 1) result = usb::ExchangeResult::kReadFailed;
  }
  store(u);
  return result;
}

}  // namespace crvn
