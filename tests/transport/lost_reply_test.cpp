// A reply that its query did not get, because it came after the query's
// time-out or never came, or a reply that was not its query's own, is never
// read by a later query: the query whose reply was lost fails, and the
// write/read pairs after it read back their own values. Socket boards,
// through the command layer; the libusb cases (stalls too) are in tests/usb.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "board_emulator/fault_stage.h"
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
    board_ = &boards_.add("board0", &stage_);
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
  emu::FaultStage stage_{&model_};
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

struct ReplyFaultRow {
  std::string name;
  // Presents the fault to the host; each call it makes checks its result.
  std::function<void()> fault;
};

class ReplyFaultTest : public LostReplyTest {
 protected:
  // The board stays silent while the host makes `calls` failing queries
  // (the first writes its query, the next ones a probe each, or nothing
  // once every probe shape is taken), then answers all of them in order.
  void silent_for(int calls) {
    stage_.go_silent();
    const size_t before = stage_.writes();
    set_transfer_timeout_ms(kShortTimeoutMs);
    int32_t v = 99;
    for (int i = 0; i < calls; ++i) EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
    set_transfer_timeout_ms(kTransferMs);
    // The writes the board took: one per call, at most one probe per shape.
    const size_t written = calls < kProbeShapes + 1 ? size_t(calls) : size_t(kProbeShapes + 1);
    ASSERT_TRUE(stage_.wait_for_writes(before + written, kWait));
    EXPECT_EQ(stage_.writes(), before + written);
    for (emu::Bytes& r : stage_.end_silence()) board_->push_reply(std::move(r));
  }
  // A host query of the first `items` system-information items whose
  // reply comes late: with the next write.
  void late_reply_of_items(uint32_t items) {
    board_->hold_next_reply();
    set_transfer_timeout_ms(kShortTimeoutMs);
    uint32_t values[16] = {};
    EXPECT_EQ(_CRVN_GetSysInfo(int32_t((1u << items) - 1), values), 0);
    set_transfer_timeout_ms(kTransferMs);
  }
  // The probe shapes of the link (system-information queries of 2 to 15 items).
  static constexpr int kProbeShapes = 14;
};

TEST_F(ReplyFaultTest, EveryQueryAfterAFaultReadsItsOwnReply) {
  std::vector<ReplyFaultRow> rows = {
      {"silent for 2 queries", [&] { silent_for(2); }},
      {"silent for 4 queries", [&] { silent_for(4); }},
      {"silent for 9 queries", [&] { silent_for(9); }},
      {"silent for more queries than there are probe shapes", [&] { silent_for(kProbeShapes + 6); }},
      {"a duplicated reply",
       [&] {
         stage_.duplicate_next_reply();
         uint32_t item6 = 0;
         EXPECT_EQ(_CRVN_GetSysInfo(0x40, &item6), 1);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);  // it got the copy
       }},
      {"a short reply",
       [&] {
         model_.inject(emu::ReplyFault::kShort);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 2);
       }},
      {"a reply with a wrong code",
       [&] {
         model_.inject(emu::ReplyFault::kWrongEcho);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);
       }},
      {"a reply longer than the query's",
       [&] {
         model_.replace_next_reply({9, 59, 1, 2, 3, 4, 5, 6, 7, 8});
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);
         EXPECT_EQ(v, 0);
       }},
      {"a late reply, then the board silent for 3 queries",
       [&] {
         late_reply_of_items(14);
         silent_for(3);
       }},
  };
  // A late reply to a host query of each size the probe could take.
  for (uint32_t items = 1; items <= 15; ++items)
    rows.push_back({"a late reply to a query of " + std::to_string(items) + " items",
                    [this, items] { late_reply_of_items(items); }});
  int32_t value = 5000;
  for (const ReplyFaultRow& row : rows) {
    SCOPED_TRACE(row.name);
    model_.update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(value); });
    row.fault();
    EXPECT_TRUE(connected());
    expect_pairs_read_their_own_values(&value, 3);
    EXPECT_EQ(board_->pending_replies(), 0u);
  }
  EXPECT_EQ(model_.interleaved(), 0);
}

// Four threads write and read back user-memory cells of their own while,
// now and then, the board stays silent for six replies (a query and the
// probes after it) and then answers all of them in order; every read that
// succeeds returns its own thread's last value. The queries that lose
// their reply, and the ones that miss the board mutex meanwhile, fail.
TEST_F(LostReplyTest, ThreadsWithSilencesEachReadTheirOwnValues) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  const emu::BoardState at_start = model_.state();
  set_transfer_timeout_ms(kShortTimeoutMs);
  std::atomic<int> wrong{0}, read_back{0}, running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int32_t cell = 10 + t;
      for (int round = 0; round < kRounds; ++round) {
        const int32_t v = (t + 1) * 100000 + round;
        if (_CRVN_WriteUserMem(cell, v) != 1) continue;
        int32_t got = 0;
        if (_CRVN_ReadUserMem(cell, &got) == 1) {
          ++read_back;
          if (got != v) ++wrong;
        }
        // The first thread also asks for 14 system-information items, a
        // query of the shape of a probe.
        uint32_t items[14] = {};
        if (t == 0 && _CRVN_GetSysInfo(0x3FFF, items) == 1) {
          for (uint32_t i = 0; i < 14; ++i)
            if (items[i] != at_start.sys_info[i]) ++wrong;
        }
      }
      --running;
    });
  }
  // Silences of six replies each, while the threads run.
  for (int silence = 0; silence < 4 && running > 0; ++silence) {
    stage_.go_silent();
    while (running > 0 && !stage_.wait_for_kept(6, std::chrono::milliseconds(50))) {
    }
    for (emu::Bytes& r : stage_.end_silence()) board_->push_reply(std::move(r));
  }
  for (std::thread& th : threads) th.join();
  for (emu::Bytes& r : stage_.end_silence()) board_->push_reply(std::move(r));
  set_transfer_timeout_ms(kTransferMs);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(read_back.load(), 0);
  int32_t value = 9000;
  expect_pairs_read_their_own_values(&value, 3);
  EXPECT_EQ(model_.interleaved(), 0);
}

}  // namespace
}  // namespace crvn::testing
