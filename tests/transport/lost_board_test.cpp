// A connected board that goes away: the failed call and every later one
// fail with the last error 6 while it is gone, no other board is opened in
// its place (whatever took its place in the device list), and the board is
// opened again when it is back, wherever it then is in the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "platform/last_error.h"

namespace crvn::testing {
namespace {

struct LostBoardRow {
  const char* name;
  std::vector<std::string> boards;  // in list order
  size_t connected;                 // the one connected to, and lost
  size_t removed_first;             // a board removed before (boards.size(): none)
  bool socket_goes;                 // the board's socket goes (else only its pipes close)
};

// Every command fails with 0 and the last error 6.
void expect_every_command_fails_with_6() {
  int32_t v = 5;
  EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
  EXPECT_EQ(_CRVN_GetInputAll(&v), 0);
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 0);
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
}

class LostBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_command_packet();
    reset_connection_state();
  }
  void TearDown() override {
    _CRVN_Disconnect();
    reset_connection_state();
  }
};

TEST_F(LostBoardTest, OnlyTheLostBoardIsEverOpenedAgain) {
  const LostBoardRow rows[] = {
      {"the only board", {"board0"}, 0, 1, true},
      {"another board after it takes its place", {"board0", "board1"}, 0, 2, true},
      {"another board before it", {"board0", "board1"}, 1, 2, true},
      {"its place changed before it went away", {"board0", "board1"}, 1, 0, false},
  };
  for (const LostBoardRow& row : rows) {
    SCOPED_TRACE(row.name);
    EmulatedBoards boards;
    std::vector<std::unique_ptr<emu::BoardModel>> models;
    std::vector<emu::Board*> board;
    for (size_t i = 0; i < row.boards.size(); ++i) {
      models.push_back(std::make_unique<emu::BoardModel>());
      models.back()->update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(100 + i); });
      board.push_back(&boards.add(row.boards[i], models.back().get()));
    }
    ASSERT_EQ(_CRVN_Connect(int32_t(row.connected)), 1);
    if (row.removed_first < board.size()) {
      boards.remove(board[row.removed_first]);
      board[row.removed_first] = nullptr;
    }
    emu::Board* lost = board[row.connected];
    if (row.socket_goes) {
      boards.remove(lost);
      board[row.connected] = nullptr;
      expect_every_command_fails_with_6();
      expect_every_command_fails_with_6();
      EXPECT_TRUE(connected());
      for (emu::Board* other : board) {
        if (other != nullptr) {
          EXPECT_FALSE(other->write_pipe_open() || other->read_pipe_open());
        }
      }
      // Back, at its old place in the list: the next command finds the
      // pipes closed and fails, opening them again on the board.
      board[row.connected] = &boards.add(row.boards[row.connected], models[row.connected].get());
      int32_t v = 5;
      EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
    } else {
      lost->go_away();
      int32_t v = 5;
      EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
      EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
    }
    int32_t v = 0;
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 1);
    EXPECT_EQ(v, int32_t(100 + row.connected));
    EXPECT_TRUE(board[row.connected]->write_pipe_open());
    EXPECT_EQ(_CRVN_WriteUserMem(0, 7), 1);
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 1);
    EXPECT_EQ(v, 7);
    for (size_t i = 0; i < models.size(); ++i) {
      if (i != row.connected) {
        EXPECT_EQ(models[i]->state().user_mem[0], 100 + i);
      }
    }
    _CRVN_Disconnect();
  }
}

}  // namespace
}  // namespace crvn::testing
