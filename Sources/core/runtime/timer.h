// CKETimer: the library's millisecond clock and short-wait primitive. One
// global instance lives for the library's whole life: the trace stamps its
// lines with ElapsedMs, the parameter-write completion wait pauses with Wait.
// The counter is the monotonic clock of the platform seam (nanoseconds), so
// tests drive it with a fake clock.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

class CKETimer {
 public:
  CKETimer();
  virtual ~CKETimer();

  // Reads the counter frequency and sets the zero point. True on success.
  bool Init(bool precise);
  // Milliseconds since the zero point: (counter - start) * 1000 / m_Freq.
  int64_t ElapsedMs() const;
  // Waits ms milliseconds in slices: 200 ms while more than 500 remain, then
  // the remainder less 15 ms, then 10 ms sleeps (or a spin when precise).
  // Each call measures from its own start, so concurrent waits on the one
  // instance do not cut each other short.
  void Wait(int64_t ms);
  // True when the counter was found below the zero point (the zero point is
  // then moved to the counter).
  bool CheckWrap();

  int64_t m_Freq = 0;

 private:
  int64_t counter() const;
  // (counter - from) * 1000 / m_Freq, without overflow for any span.
  int64_t ms_between(int64_t from, int64_t to) const;
  std::atomic<int64_t> start_count_{0};
  // Bumped by each CheckWrap that moves the zero point: every Wait running
  // then stops, as the shared "waiting" flag of a single waiter would.
  std::atomic<uint32_t> wrap_epoch_{0};
  std::atomic<bool> precise_{false};
};

// The global instance (constructed before start-up, Init-ed by it).
CKETimer& global_timer();

}  // namespace crvn
