// A move waiting in the local packet belongs to the board it was queued
// for: however the host leaves that board (a disconnect, a connect
// elsewhere, a disconnect while simulating), the move reaches that board
// once, before the pipes close, or the leaving call says it was lost; it
// never leaves with a later connection's first command.
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

class PendingMovesTest : public MotionTest {};

struct LeaveRow {
  const char* name;
  std::function<void(emu::Board& board0)> before;  // e.g. the board goes away
  std::function<int32_t()> leave;                  // the host leaves board0 and ends on `ends_on`
  int32_t result;                                  // of leave()
  bool move_reaches_board0;
  int32_t ends_on;  // the instance connected at the end
};

TEST_F(PendingMovesTest, APendingMoveReachesOnlyTheBoardItWasQueuedFor) {
  SecondBoard second(boards_.folder());
  const Bytes move = Pkt().u8(1).u8(0x01).i32(77).u32(100);
  const std::vector<LeaveRow> rows = {
      {"disconnect, then connect to board1", nullptr, [] {
         const int32_t r = _CRVN_Disconnect();
         EXPECT_EQ(_CRVN_Connect(1), 1);
         return r;
       }, 1, true, 1},
      {"connect to board1 without a disconnect", nullptr, [] { return _CRVN_Connect(1); }, 1, true, 1},
      {"disconnect while simulating, then connect to board1", nullptr, [] {
         _CRVN_SetSimulationMode(1);
         EXPECT_EQ(_CRVN_Disconnect(), 1);  // changes nothing
         _CRVN_SetSimulationMode(0);
         return _CRVN_Connect(1);
       }, 1, true, 1},
      {"disconnect, then connect to board0 again", nullptr, [] {
         const int32_t r = _CRVN_Disconnect();
         EXPECT_EQ(_CRVN_Connect(0), 1);
         return r;
       }, 1, true, 0},
      {"disconnect from a board that went away", [](emu::Board& b) { b.go_away(); }, [] {
         const int32_t r = _CRVN_Disconnect();
         EXPECT_EQ(_CRVN_Connect(1), 1);
         return r;
       }, 0, false, 1},
  };
  for (const LeaveRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(_CRVN_Connect(0), 1);
    board_->clear_writes();
    model_.clear_log();
    second.model.clear_log();
    int32_t use = -1;
    ASSERT_EQ(_CRVN_MoveSpeedRelLocalBuf(100, 77, 0, 0, 0, 0, &use), 1);
    EXPECT_EQ(use, 4);
    ASSERT_TRUE(command_packet().pending());
    if (row.before) row.before(*board_);
    EXPECT_EQ(row.leave(), row.result);
    EXPECT_FALSE(command_packet().pending());
    EXPECT_TRUE(connected());
    // Board1 took only the connect's own queries (its probe and item 6),
    // never the move.
    const std::vector<std::string> on_board1 = logged_commands(second.model);
    const std::vector<std::string> connect_queries{"GetSysInfo", "GetSysInfo"};
    EXPECT_EQ(on_board1, row.ends_on == 1 ? connect_queries : std::vector<std::string>{});
    if (row.move_reaches_board0) {
      // The move went out first, once; a reconnect's query only after it.
      const std::vector<Bytes> w = writes(row.ends_on == 0 ? 2 : 1);
      EXPECT_EQ(std::count(w.begin(), w.end(), move), 1);
      EXPECT_TRUE(!w.empty() && w[0] == move);
      const std::vector<std::string> log = model_.log();
      EXPECT_TRUE(!log.empty() && log[0] == "MoveSpeedRelBuf mask=0x1 X=77 speed=100");
    } else {
      EXPECT_TRUE(board_->writes().empty());
    }
    // Nothing more reaches either board from the old packet.
    int32_t v = 0;
    EXPECT_EQ(_CRVN_GetInputAll(&v), 1);
    for (const std::string& c : logged_commands(second.model)) EXPECT_NE(c, "MoveSpeedRelBuf");
    EXPECT_EQ(second.model.state().motion.received.count(1), 0u);
    ASSERT_EQ(_CRVN_Disconnect(), 1);
  }
}

}  // namespace
}  // namespace crvn::testing
