// The console reader: no poll while the window is hidden, the board drained
// into the ring while shown, the pause after a failed poll, and a close
// that joins the reader so that two never fill one ring.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_console_board.h"
#include "forms/basic/console_link.h"

namespace crvn::forms::basic {
namespace {

using testing::FakeConsoleBoard;
using testing::ScopedFakeClock;

// Counts the reader's pauses and lets a test wait for them.
class SleepWatch {
 public:
  explicit SleepWatch(testing::FakeClock& clock) : clock_(clock) {
    clock.set_on_sleep([this](int64_t) {
      std::lock_guard<std::mutex> l(mu_);
      ++count_;
      cv_.notify_all();
    });
  }
  ~SleepWatch() { clock_.set_on_sleep(nullptr); }
  // Waits until n more pauses were taken.
  void wait(int n) {
    std::unique_lock<std::mutex> l(mu_);
    const int target = count_ + n;
    cv_.wait(l, [&] { return count_ >= target; });
  }

 private:
  testing::FakeClock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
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
  sleeps.wait(20);
  EXPECT_EQ(board.reads(), 0) << "a hidden window's reader does not poll";

  link->SetReaderActive(true);
  board.wait_for_reads(6);  // four blocks, then empty polls
  link->SetReaderActive(false);
  sleeps.wait(2);
  const int reads_when_hidden = board.reads();
  sleeps.wait(20);
  EXPECT_EQ(board.reads(), reads_when_hidden);
  EXPECT_EQ(ring_text(*link), output);
  link->StopConsoleReader();
  EXPECT_FALSE(link->ReaderStarted());
}

TEST(ConsoleReader, AFailedPollPauses100msAndTheReaderGoesOn) {
  ScopedFakeClock clock;
  FakeConsoleBoard board;
  board.set_read_result(0);
  std::mutex mu;
  std::vector<int64_t> read_times;
  board.set_on_read([&] {
    std::lock_guard<std::mutex> l(mu);
    read_times.push_back(platform::now_ms());
  });
  auto link = std::make_unique<ConsoleLink>();
  link->StartConsoleReader();
  link->SetReaderActive(true);
  board.wait_for_reads(3);
  board.queue_output("late");
  board.set_read_result(1);
  const int reads = board.reads();
  board.wait_for_reads(reads + 3);
  link->StopConsoleReader();
  EXPECT_EQ(ring_text(*link), "late");
  std::lock_guard<std::mutex> l(mu);
  ASSERT_GE(read_times.size(), 3u);
  EXPECT_GE(read_times[1] - read_times[0], 100);
  EXPECT_GE(read_times[2] - read_times[1], 100);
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
