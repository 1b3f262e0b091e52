// The wait budget of the unload: the threads the library started (the two
// script timers and the status-monitor poller) are asked to stop by a flag
// that each clears as it ends, and the unload polls those flags every 5 ms
// within one budget of 50 polls shared by all of them. Once the budget is
// spent the remaining waits end at once and the unload goes on without the
// threads that are still running.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

class ShutdownBudget {
 public:
  static constexpr int kPolls = 50;
  static constexpr int64_t kPollMs = 5;

  explicit ShutdownBudget(int polls = kPolls, int64_t poll_ms = kPollMs) : left_(polls), poll_ms_(poll_ms) {}

  // Polls flag every poll_ms (through the platform sleeper) until it reads
  // 0, each sleep spending one poll of the shared budget. True when the
  // flag was cleared: its thread has left its loop. False when the budget
  // ran out first (at once when it was already spent): the thread may still
  // run and everything it touches must stay alive.
  bool wait_cleared(const std::atomic<int32_t>& flag);

  int polls_left() const { return left_; }
  // The shared count itself, for stop routines that poll on their own
  // (each poll they make must decrement it; at 0 they must stop waiting).
  int& polls_left_ref() { return left_; }

 private:
  int left_;
  int64_t poll_ms_;
};

}  // namespace crvn
