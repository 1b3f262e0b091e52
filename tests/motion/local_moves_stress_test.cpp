// Motion commands against other threads: local moves against status
// queries (every move reaches the board exactly once, no packet is cut or
// interleaved, every query gets its own reply), speed moves from two
// threads against one frozen buffer, and a board mutex held elsewhere.
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "motion_fixture.h"

namespace crvn::testing {
namespace {

class LocalMovesStressTest : public MotionTest {};

TEST_F(LocalMovesStressTest, EveryLocalMoveIsCountedOnceAgainstConcurrentQueries) {
  TraceCapture::get().stop();
  constexpr int kMoves = 1500;
  constexpr int kQueries = 300;
  // A call may fail when the other thread keeps the board mutex past the
  // usual 100 ms wait (a loaded machine); such a call writes nothing. What
  // must hold is that every move that succeeded reached the board once.
  std::vector<bool> moved(kMoves, false);
  std::atomic<int> query_successes{0};

  std::thread mover([&] {
    for (int i = 0; i < kMoves; ++i) {
      // One, two or three axes: packets of different lengths meet the threshold.
      const int n = i % 3;
      moved[i] = _CRVN_MoveSpeedRelLocalBuf(100, 1, n >= 1 ? 2 : 0, n >= 2 ? 3 : 0, 0, 0, nullptr) == 1;
    }
  });
  std::thread querier([&] {
    for (int i = 0; i < kQueries; ++i) {
      int32_t v[6] = {};
      if (_CRVN_GetBoardStatus(0x1F, v) == 1) ++query_successes;
    }
  });
  mover.join();
  querier.join();
  ASSERT_EQ(_CRVN_FlushLocalBuf(), 1);

  int moves = 0, y = 0, z = 0;
  for (int i = 0; i < kMoves; ++i) {
    if (!moved[i]) continue;
    ++moves;
    y += i % 3 >= 1 ? 2 : 0;
    z += i % 3 >= 2 ? 3 : 0;
  }
  EXPECT_GT(moves, kMoves / 2);
  EXPECT_GT(query_successes.load(), kQueries / 2);
  const emu::MotionState m = motion();
  EXPECT_EQ(m.received.at(1), moves);
  EXPECT_EQ(model_.interleaved(), 0);
  model_.update([](emu::BoardState& s) { emu::drain_motion_queue(s); });
  const emu::BoardState s = model_.state();
  EXPECT_EQ(s.position[0], moves);
  EXPECT_EQ(s.position[1], y);
  EXPECT_EQ(s.position[2], z);
  for (const Bytes& w : board_->writes()) EXPECT_LE(w.size(), 64u);
  for (const std::string& line : model_.log()) ASSERT_EQ(line.find('!'), std::string::npos) << line;
}

TEST_F(LocalMovesStressTest, SpeedMovesFromTwoThreadsReleaseAFrozenBufferOnce) {
  TraceCapture::get().stop();
  set_lookahead_time(20.0f);
  ASSERT_EQ(_CRVN_FreezeBuf(), 1);
  constexpr int kPerThread = 60;
  // As above, a move may time out its mutex wait on a loaded machine and
  // write nothing; the board must have every move that succeeded.
  std::atomic<int> sent{0};
  auto moves = [&sent](bool local) {
    for (int i = 0; i < kPerThread; ++i) {
      // 1.0 each: the threshold is crossed while both threads are queueing.
      const int32_t r = local ? _CRVN_MoveSpeedRelLocalBuf(1000, 1000, 0, 0, 0, 0, nullptr)
                              : _CRVN_MoveSpeedRelBuf(1000, 0, 1000, 0, 0, 0, nullptr);
      if (r == 1) ++sent;
    }
  };
  std::thread a(moves, true), b(moves, false);
  a.join();
  b.join();
  ASSERT_EQ(_CRVN_FlushLocalBuf(), 1);
  EXPECT_EQ(Frozen.load(), 0);
  const emu::MotionState m = motion();
  EXPECT_GT(sent.load(), kPerThread);
  EXPECT_EQ(m.received.at(1), sent.load());
  EXPECT_EQ(m.received.at(56), 1);
  ASSERT_EQ(m.freeze_events.size(), 2u);
  EXPECT_FALSE(m.freeze_events[1].frozen);
  EXPECT_GE(lookahead_accumulator(), 20.0f);
  EXPECT_EQ(model_.interleaved(), 0);
}

TEST_F(LocalMovesStressTest, LocalMovesAgainstADisconnectReachTheirBoardOrFail) {
  TraceCapture::get().stop();
  SecondBoard second(boards_.folder());
  constexpr int kThreads = 3;
  constexpr int kPerThread = 3000;
  // A move either reached board0 (sent with a packet, or by the disconnect)
  // or returned something other than 1; none stays behind for board1.
  std::atomic<int> accepted{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> movers;
  for (int t = 0; t < kThreads; ++t)
    movers.emplace_back([&] {
      for (int i = 0; i < kPerThread && !stop.load(); ++i)
        if (_CRVN_MoveSpeedRelLocalBuf(100, 1, 0, 0, 0, 0, nullptr) == 1) ++accepted;
    });
  // The disconnect comes while the moves are still being queued.
  board_->wait_for_writes(20, std::chrono::seconds(5));
  EXPECT_EQ(_CRVN_Disconnect(), 1);
  stop = true;
  for (std::thread& t : movers) t.join();
  EXPECT_FALSE(command_packet().pending());
  ASSERT_EQ(_CRVN_Connect(1), 1);
  int32_t v = 0;
  ASSERT_EQ(_CRVN_GetInputAll(&v), 1);  // everything sent to board1 so far is in
  EXPECT_EQ(second.model.state().motion.received.count(1), 0u);
  // The board reads every write before it sees the pipe closed.
  ASSERT_TRUE(eventually([&] { return !board_->write_pipe_open(); }));
  const emu::MotionState m = model_.state().motion;
  EXPECT_GT(accepted.load(), 0);
  EXPECT_EQ(m.received.count(1) ? m.received.at(1) : 0, accepted.load());
  EXPECT_EQ(model_.interleaved(), 0);
}

TEST_F(LocalMovesStressTest, BoardMutexHeldElsewhereFailsTheMoveAfterItsFigure) {
  std::promise<void> held, done;
  std::thread holder([&] {
    BoardMutexLock lock(platform::kInfinite);
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  int32_t use = -1;
  // Relative moves report their figure before the mutex wait; absolute
  // moves only once they hold it.
  EXPECT_EQ(_CRVN_MoveSpeedRelBuf(100, 1, 1, 0, 0, 0, &use), 0);
  EXPECT_EQ(use, 6);
  use = -1;
  EXPECT_EQ(_CRVN_MoveSpeedRelLocalBuf(100, 1, 0, 0, 0, 0, &use), 0);
  EXPECT_EQ(use, 4);
  use = -1;
  EXPECT_EQ(_CRVN_MoveSpeedAbsBuf(0x01, 100, 1, 0, 0, 0, 0, &use), 0);
  EXPECT_EQ(use, -1);
  EXPECT_EQ(_CRVN_SlowStopAllAndClear(), 0);
  EXPECT_EQ(motion_hooks_.slow_stops, 0);
  done.set_value();
  holder.join();
  EXPECT_TRUE(nothing_written());
  EXPECT_FALSE(command_packet().pending());
}

}  // namespace
}  // namespace crvn::testing
