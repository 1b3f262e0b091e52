// The look-ahead state, the segment-time estimate, the look-ahead step and
// the two buffer commands _CRVN_FreezeBuf (code 11) and _CRVN_Unfreeze
// (code 56).
#include "core/motion/lookahead.h"

#include <cmath>
#include <mutex>

#include "core/motion/axis_offsets.h"
#include "core/commands/command_skeleton.h"
#include "core/runtime/debug_settings.h"
#include "crvn2/motion.h"

using namespace crvn;

namespace crvn {

std::atomic<int32_t> Frozen{0};

namespace {

constexpr cmd::Row kFreezeBuf{11, {}, {}, "FreezBuffer"};
constexpr cmd::Row kUnfreeze{56, {}, {}, "Unfreeze"};

struct LookAheadState {
  std::mutex mu;
  float accumulator = 0.0f;
  bool skip_next = false;
  int32_t last_absolute[5] = {};
  std::atomic<float> threshold{kDefaultLookaheadTime};
};

LookAheadState& state() {
  static LookAheadState s;
  return s;
}

// SegmentTime with the state's lock held.
double segment_time_locked(LookAheadState& s, uint32_t mask, const int32_t value[5], uint32_t speed,
                           bool relative) {
  unsigned __int128 sum = 0;
  for (int k = 0; k < 5; ++k) {
    if (!(mask & (1u << k))) continue;
    const int64_t d = relative ? int64_t(value[k]) : int64_t(s.last_absolute[k]) - int64_t(value[k]);
    const uint64_t m = static_cast<uint64_t>(d < 0 ? -d : d);  // at most 2^32 - 1
    sum += static_cast<unsigned __int128>(m) * m;
    if (!relative) s.last_absolute[k] = value[k];
  }
  if (s.skip_next) {
    s.skip_next = false;
    return 0.0;
  }
  if (sum == 0 || speed == 0) return 0.0;
  // Root and quotient in double precision, each rounded on its own.
  return std::sqrt(static_cast<double>(sum)) / static_cast<double>(speed);
}

// The release command after Frozen was cleared by its caller.
int32_t send_unfreeze() {
  cmd::trace(kUnfreeze.trace);
  if (simulating()) return 1;
  if (!connected()) return 0;
  cmd::Session s;
  if (!s) return s.status();
  return s.send(kUnfreeze, {});
}

}  // namespace

double SegmentTime(uint32_t mask, const int32_t value[5], uint32_t speed, bool relative) {
  LookAheadState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return segment_time_locked(s, mask, value, speed, relative);
}

void LookAheadStep(uint32_t mask, const int32_t value[5], uint32_t speed, bool relative) {
  LookAheadState& s = state();
  bool release = false;
  float reached = 0.0f;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    // Another thread's move may have released the buffer meanwhile.
    if (Frozen.load() == 0) return;
    s.accumulator = static_cast<float>(static_cast<double>(s.accumulator) +
                                       segment_time_locked(s, mask, value, speed, relative));
    if (s.accumulator >= s.threshold.load(std::memory_order_relaxed)) {
      reached = s.accumulator;
      // Exactly one thread clears the flag and sends the release.
      release = Frozen.exchange(0) != 0;
    }
  }
  if (!release) return;
  CRVN_TRACE("UNFREEZE PAR LOOKEHEAD OK %f", static_cast<double>(reached));
  send_unfreeze();
}

void set_lookahead_time(float threshold) { state().threshold.store(threshold, std::memory_order_relaxed); }

float lookahead_time() { return state().threshold.load(std::memory_order_relaxed); }

float lookahead_accumulator() {
  LookAheadState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.accumulator;
}

void reset_motion_state() {
  LookAheadState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    Frozen.store(0);
    s.accumulator = 0.0f;
    s.skip_next = false;
    for (auto& p : s.last_absolute) p = 0;
  }
  s.threshold.store(kDefaultLookaheadTime, std::memory_order_relaxed);
  ResetOffset();
}

}  // namespace crvn

CRVN2_API int32_t _CRVN_FreezeBuf(void) {
  return cmd::guarded([] {
    {
      LookAheadState& s = state();
      std::lock_guard<std::mutex> lock(s.mu);
      Frozen.store(1);
      s.accumulator = 0.0f;
      s.skip_next = true;
    }
    return cmd::send_command(kFreezeBuf, {}, {});
  });
}

CRVN2_API int32_t _CRVN_Unfreeze(void) {
  return cmd::guarded([] {
    // Cleared before any other step: a failed send still leaves it clear.
    if (Frozen.exchange(0) == 0) return 1;
    return send_unfreeze();
  });
}
