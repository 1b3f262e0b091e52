// CKETimer on the platform clock seam: the counter is the monotonic clock in
// nanoseconds, so m_Freq is 1e9 once Init has run. Each Wait keeps its start
// in the call itself, so several threads may wait on the global instance at
// once without shortening each other's waits.
#include "core/runtime/timer.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace crvn {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kLongSliceMs = 200;   // slice while more than kLongLimitMs remain
constexpr int64_t kLongLimitMs = 500;
constexpr int64_t kShortLimitMs = 15;   // the tail slept in 10 ms slices or spun
constexpr int64_t kTailSliceMs = 10;

// The timer's assertion: names the failed expression, the unit and the
// line, then the process stops.
[[noreturn]] void assert_freq_failed() {
  std::fprintf(stderr, "Assertion failed: m_Freq, file CKETimer, line 173\n");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

CKETimer::CKETimer() = default;

CKETimer::~CKETimer() = default;

int64_t CKETimer::counter() const { return platform::clock().now_ns(); }

int64_t CKETimer::ms_between(int64_t from, int64_t to) const {
  // 128-bit product: a nanosecond counter times 1000 leaves 64 bits after
  // about 106 days. Division truncates toward zero as in 64-bit arithmetic.
  __int128 span = static_cast<__int128>(to) - from;
  return static_cast<int64_t>(span * 1000 / m_Freq);
}

bool CKETimer::Init(bool precise) {
  precise_.store(precise, std::memory_order_relaxed);
  // The monotonic clock always exists. Written only when it changes, so a
  // repeated Init does not race with threads reading the frequency.
  if (m_Freq != kNsPerSecond) m_Freq = kNsPerSecond;
  start_count_.store(counter(), std::memory_order_relaxed);
  return true;
}

int64_t CKETimer::ElapsedMs() const {
  // Not initialised: 0 rather than a division by zero.
  if (m_Freq == 0) return 0;
  return ms_between(start_count_.load(std::memory_order_relaxed), counter());
}

bool CKETimer::CheckWrap() {
  int64_t now = counter();
  int64_t start = start_count_.load(std::memory_order_relaxed);
  if (start > now) {
    start_count_.store(now, std::memory_order_relaxed);
    wrap_epoch_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void CKETimer::Wait(int64_t ms) {
  if (m_Freq == 0) assert_freq_failed();
  const int64_t wait_start = counter();
  const uint32_t epoch = wrap_epoch_.load(std::memory_order_relaxed);
  const bool precise = precise_.load(std::memory_order_relaxed);
  int64_t remaining = ms;
  while (remaining > 0) {
    if (CheckWrap()) break;
    if (wrap_epoch_.load(std::memory_order_relaxed) != epoch) break;
    int64_t pause;
    if (remaining > kLongLimitMs) {
      pause = kLongSliceMs;
    } else if (remaining > kShortLimitMs) {
      pause = remaining - kShortLimitMs;
    } else {
      pause = precise ? 0 : kTailSliceMs;
    }
    if (pause > 0) {
      platform::sleep_ms(pause);
    } else {
      // A short busy spin; volatile keeps the empty loop from being dropped.
      for (volatile int64_t i = 0; i < m_Freq / 400; i = i + 1) {
      }
    }
    remaining = ms - ms_between(wait_start, counter());
  }
}

CKETimer& global_timer() {
  static CKETimer timer;
  return timer;
}

}  // namespace crvn
