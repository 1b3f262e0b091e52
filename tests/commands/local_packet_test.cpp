// The local packet: the flush export, and every command sending a pending
// local packet under its board mutex before its own packet.
#include "command_fixture.h"
#include "local_move.h"

namespace crvn::testing {
namespace {

// The extra table lets the model decode code 1, so the local moves show up in its log and its
// position.
class LocalPacketTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    model_.add_table(local_move_table());
  }
  // One move is ten bytes: code 1, mask 1, then dx and the speed 100, each four bytes with the low
  // byte first.
  static Bytes move_bytes(int32_t dx) {
    return {1, 1, uint8_t(dx), uint8_t(dx >> 8), uint8_t(dx >> 16), uint8_t(dx >> 24), 100, 0, 0, 0};
  }
};

// With nothing pending, the flush returns 1 without taking the board, even after a disconnect. It
// writes and traces nothing.
TEST_F(LocalPacketTest, FlushWithNothingPendingNeedsNoBoardAndTracesNothing) {
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 1);
  ASSERT_EQ(_CRVN_Disconnect(), 1);
  TraceCapture::get().clear();
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 1);
  EXPECT_TRUE(trace_lines().empty());
  EXPECT_TRUE(nothing_written());
}

// Two 10-byte moves go out as a single write with length byte 20. The model reads the distance as
// unsigned 32 bits, so -2 is logged as 4294967294.
TEST_F(LocalPacketTest, FlushSendsThePendingMovesInOneWrite) {
  ASSERT_EQ(append_local_move(5), 1);
  ASSERT_EQ(append_local_move(-2), 1);
  EXPECT_TRUE(nothing_written());
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 1);
  Bytes expected = {20};
  for (int32_t d : {5, -2}) {
    const Bytes m = move_bytes(d);
    expected.insert(expected.end(), m.begin(), m.end());
  }
  EXPECT_EQ(writes(1), std::vector<Bytes>{expected});
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"FlushLocalBuf"});
  EXPECT_EQ(model_.log(), (std::vector<std::string>{"MoveSpeedRel mask=0x1 dist=5 speed=100",
                                                    "MoveSpeedRel mask=0x1 dist=4294967294 speed=100"}));
  EXPECT_FALSE(command_packet().pending());
}

// A flush that fails drops the local packet rather than keeping it for a later try.
TEST_F(LocalPacketTest, FlushWithClosedPipesFailsAndTheLocalPacketIsGone) {
  ASSERT_EQ(append_local_move(5), 1);
  close_pipes();
  EXPECT_EQ(_CRVN_FlushLocalBuf(), 0);
  EXPECT_FALSE(command_packet().pending());
}

// The pending packet (length 10) is written before the query's own {1, 46}.
TEST_F(LocalPacketTest, EveryCommandSendsThePendingPacketBeforeItsOwn) {
  ASSERT_EQ(append_local_move(3), 1);
  int32_t v = 0;
  EXPECT_EQ(_CRVN_GetInputAll(&v), 1);
  Bytes local = {10};
  const Bytes m = move_bytes(3);
  local.insert(local.end(), m.begin(), m.end());
  EXPECT_EQ(writes(2), (std::vector<Bytes>{local, {1, 46}}));
}

// The board applies the pending move (position 3) before the pulse data write.
TEST_F(LocalPacketTest, PulseStreamSendsThePendingPacketInsteadOfDiscardingIt) {
  ASSERT_EQ(append_local_move(3), 1);
  const uint8_t p[1] = {0x11};
  EXPECT_EQ(_CRVN_PushPulsesData(p, 1, 2000, nullptr), 1);
  const std::vector<Bytes> w = writes(2);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0][0], 10);
  EXPECT_EQ(w[1], (Bytes{5, 93, 1, 0x40, 0x9C, 0x11}));
  EXPECT_EQ(model_.state().position[0], 3);
}

// The flush's failure (0) is returned by the setter, and the packet is cleared.
TEST_F(LocalPacketTest, AFailedFlushIsTheCommandsResult) {
  ASSERT_EQ(append_local_move(3), 1);
  board_->go_away();
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 0);
  EXPECT_FALSE(command_packet().pending());
}

}  // namespace
}  // namespace crvn::testing
