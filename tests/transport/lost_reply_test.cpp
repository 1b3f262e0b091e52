// A reply that its query did not get, because it came after the query's
// time-out or never came, is never read by a later query: the query whose
// reply was lost fails, and the write/read pairs after it read back their
// own values. Socket boards, through the command layer; the libusb cases
// (stalls too) are in tests/usb.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "own_reply_pairs.h"
#include "platform/last_error.h"

namespace crvn::testing {
namespace {

constexpr auto kWait = std::chrono::seconds(10);
// The time-out of the queries that lose their reply: they fail at once.
// Their replies are held back or dropped, so no load makes them pass.
constexpr uint32_t kShortTimeoutMs = 20;

enum class Loss {
  kLateInBeforeTheNextQuery,  // the reply comes once the query gave up, before the next one
  kLateWithTheNextQuery,      // the reply comes just before the answer to the next write
  kDropped,                   // no reply at all
};

struct LostReplyRow {
  const char* name;
  // One failing query per loss, in order; from the second on, the loss
  // hits the reply of the probe that the failing query sends first.
  std::vector<Loss> losses;
};

class LostReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_command_packet();
    reset_connection_state();
    board_ = &boards_.add("board0", &model_);
    ASSERT_EQ(_CRVN_Connect(0), 1);
  }
  void TearDown() override {
    set_transfer_timeout_ms(kTransferMs);
    _CRVN_Disconnect();
    reset_connection_state();
  }

  // Arms the loss, runs a query that must fail as a failed read does, and
  // lets a late reply in when the loss says so. n: the failing queries so
  // far, this one included (each writes once: its query or its probe).
  void lose_a_reply(Loss loss, size_t n) {
    if (loss == Loss::kDropped) {
      model_.inject(emu::ReplyFault::kNoReply);
    } else {
      board_->hold_next_reply();
    }
    set_transfer_timeout_ms(kShortTimeoutMs);
    int32_t v = 99;
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(platform::last_error(), platform::kErrorTimeout);
    set_transfer_timeout_ms(kTransferMs);
    ASSERT_TRUE(board_->wait_for_writes(n, kWait));  // the board has taken it
    if (loss == Loss::kLateInBeforeTheNextQuery) {
      board_->release_held_reply();
      ASSERT_TRUE(board_->wait_for_replies_sent(kWait));
    }
  }

  emu::BoardModel model_;
  EmulatedBoards boards_;
  emu::Board* board_ = nullptr;
};

TEST_F(LostReplyTest, NoQueryReadsTheReplyOfAnEarlierOne) {
  using L = Loss;
  const LostReplyRow rows[] = {
      {"late, in before the next query", {L::kLateInBeforeTheNextQuery}},
      {"late, coming with the next query", {L::kLateWithTheNextQuery}},
      {"dropped", {L::kDropped}},
      {"late, then the probe after it late too", {L::kLateWithTheNextQuery, L::kLateWithTheNextQuery}},
      {"dropped, then the probe after it dropped too", {L::kDropped, L::kDropped}},
      {"late twice, in before the next queries", {L::kLateInBeforeTheNextQuery, L::kLateInBeforeTheNextQuery}},
  };
  int32_t value = 1000;
  for (const LostReplyRow& row : rows) {
    SCOPED_TRACE(row.name);
    model_.update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(value); });
    board_->clear_writes();
    for (size_t i = 0; i < row.losses.size(); ++i) lose_a_reply(row.losses[i], i + 1);
    EXPECT_TRUE(connected());
    expect_pairs_read_their_own_values(&value, 4);
    EXPECT_EQ(board_->pending_replies(), 0u);
  }
  EXPECT_EQ(model_.interleaved(), 0);
}

}  // namespace
}  // namespace crvn::testing
