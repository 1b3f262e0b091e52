// The console reader: no poll while the window is hidden, the board drained
// into the ring while shown, the pause after a failed poll, and a close
// that joins the reader so that two never fill one ring.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "fake_clock.h"
#include "fake_console_board.h"
#include "forms/basic/console_link.h"

namespace crvn::forms::basic {
namespace {

using testing::FakeConsoleBoard;
using testing::ScopedFakeClock;

// Counts the reader's sleeps of a given length and lets a test wait for them.
class SleepWatch {
 public:
  explicit SleepWatch(testing::FakeClock& clock) : clock_(clock) {
    clock.set_on_sleep([this](int64_t ms) {
      std::lock_guard<std::mutex> l(mu_);
      ++count_[ms == 50 ? 0 : ms == 100 ? 1 : 2];
      cv_.notify_all();
    });
  }
  ~SleepWatch() { clock_.set_on_sleep(nullptr); }
  // Waits until `n` more sleeps of 50 ms (idle) or 100 ms (failed poll) came.
  void wait_idle(int n) { wait(0, n); }
  void wait_failed_poll(int n) { wait(1, n); }

 private:
  void wait(int k, int n) {
    std::unique_lock<std::mutex> l(mu_);
    const int target = count_[k] + n;
    cv_.wait(l, [&] { return count_[k] >= target; });
  }
  testing::FakeClock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  int count_[3] = {};
};

std::string ring_text(ConsoleLink& link) {
  std::string s;
  std::lock_guard<std::mutex> hold(link.ConsoleLock());
  while (link.ring().RingCount() > 0) s += char(link.ring().ConsoleRingPop());
  return s;
}

TEST(ConsoleReader, PollsOnlyWhileActiveAndDrainsTheBoardInOrder) {
  ScopedFakeClock clock;
  SleepWatch sleeps(clock.get());
  FakeConsoleBoard board;
  const std::string output = std::string(100, 'a') + std::string(100, 'b') + "\r\n> ";
  board.queue_output(output);
  auto link = std::make_unique<ConsoleLink>();
  link->StartConsoleReader();
  sleeps.wait_idle(5);
  EXPECT_EQ(board.reads(), 0) << "a hidden window's reader does not poll";

  link->SetReaderActive(true);
  board.wait_for_reads(6);  // four blocks, then empty polls
  link->SetReaderActive(false);
  sleeps.wait_idle(1);
  const int reads_when_hidden = board.reads();
  sleeps.wait_idle(3);
  EXPECT_EQ(board.reads(), reads_when_hidden);
  EXPECT_EQ(ring_text(*link), output);
  link->StopConsoleReader();
  EXPECT_FALSE(link->ReaderStarted());
}

TEST(ConsoleReader, AFailedPollPausesAndTheReaderGoesOn) {
  ScopedFakeClock clock;
  SleepWatch sleeps(clock.get());
  FakeConsoleBoard board;
  board.set_read_result(0);
  auto link = std::make_unique<ConsoleLink>();
  link->StartConsoleReader();
  link->SetReaderActive(true);
  sleeps.wait_failed_poll(2);
  board.queue_output("late");
  board.set_read_result(1);
  const int reads = board.reads();
  board.wait_for_reads(reads + 3);
  link->StopConsoleReader();
  EXPECT_EQ(ring_text(*link), "late");
}

// Close and show again many times, and destroy the link with a reader
// inside a poll: the old reader has always ended before a new one starts
// and before the ring goes (the sanitizers see any overlap).
TEST(ConsoleReader, CloseJoinsTheReaderBeforeANewOneStarts) {
  ScopedFakeClock clock;
  FakeConsoleBoard board;
  auto link = std::make_unique<ConsoleLink>();
  for (int i = 0; i < 20; ++i) {
    link->StartConsoleReader();
    link->StartConsoleReader();  // a running reader is not doubled
    link->SetReaderActive(true);
    board.queue_output("x");
    board.wait_for_reads(board.reads() + 2);
    link->StopConsoleReader();
    EXPECT_FALSE(link->ReaderStarted());
  }
  EXPECT_EQ(board.max_concurrent_reads(), 1);
  EXPECT_EQ(ring_text(*link), std::string(20, 'x'));

  std::atomic<bool> in_poll{false};
  board.set_on_read([&] { in_poll = true; });
  link->StartConsoleReader();
  link->SetReaderActive(true);
  board.wait_for_reads(board.reads() + 1);
  link.reset();  // joins the reader first
  EXPECT_TRUE(in_poll);
}

}  // namespace
}  // namespace crvn::forms::basic
