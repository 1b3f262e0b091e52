// The local packet under two threads: one collects moves in the local
// packet while the other sends commands; no move may be lost to the other
// thread's packet.
#include <thread>

#include "command_fixture.h"
#include "local_move.h"

namespace crvn::testing {
namespace {

class LocalPacketRaceTest : public CommandTest {};

TEST_F(LocalPacketRaceTest, NoLocalMoveIsLostWhileAnotherThreadSendsCommands) {
  model_.add_table(local_move_table());
  constexpr int kMoves = 300;
  // A call may fail when the other thread keeps the board mutex past the
  // usual 100 ms wait (a loaded machine); such a call sends and appends
  // nothing. What must hold is that every move that succeeded reached the
  // board once.
  int moves = 0, command_successes = 0;
  std::thread mover([&] {
    for (int i = 0; i < kMoves; ++i)
      if (append_local_move(1) == 1) ++moves;
  });
  std::thread other([&] {
    int32_t v = 0;
    for (int i = 0; i < kMoves; ++i) {
      if (_CRVN_SetOutput(1, i & 1) == 1) ++command_successes;
      if (_CRVN_GetInputAll(&v) == 1) ++command_successes;
    }
  });
  mover.join();
  other.join();
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 1);
  int32_t v = 0;
  ASSERT_EQ(_CRVN_GetInputAll(&v), 1);  // every earlier write has been decoded
  EXPECT_GT(moves, kMoves / 2);
  EXPECT_GT(command_successes, kMoves);
  EXPECT_EQ(model_.state().position[0], moves);
  EXPECT_EQ(model_.interleaved(), 0);
}

}  // namespace
}  // namespace crvn::testing
