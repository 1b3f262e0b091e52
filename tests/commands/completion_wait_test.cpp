// Completion waits of the EEPROM and parameter writes on a fake clock: the
// board shows EEWriting for a number of status reads, then clears it (1),
// keeps it (4) or ends with EEWriteError (0).
#include <thread>

#include "command_fixture.h"
#include "core/runtime/script_stop.h"
#include "fake_clock.h"

namespace crvn::testing {
namespace {

class CompletionWaitTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    global_timer().Init(false);  // counts on the fake clock
  }
  ScopedFakeClock clock_;
};

struct WaitRow {
  int busy_reads;
  bool fails;
  int32_t timeout_ms;
  int32_t result;
};

const WaitRow kRows[] = {
    {0, false, 100, 1}, {3, false, 100, 1}, {-1, false, 50, 4}, {2, true, 100, 0}, {0, true, 100, 0},
};

TEST_F(CompletionWaitTest, EepromWritePollsTheStatusEvery5ms) {
  const uint8_t b[1] = {7};
  for (const WaitRow& row : kRows) {
    SCOPED_TRACE(::testing::Message() << "busy " << row.busy_reads << " fails " << row.fails);
    model_.set_write_completion(row.busy_reads, row.fails);
    const int before = model_.status_reads();
    clock_->clear_slices();
    const int64_t start = platform::now_ms();
    EXPECT_EQ(_CRVN_WriteEEPROM(0, 1, b, 1, row.timeout_ms), row.result);
    const int reads = model_.status_reads() - before;
    if (row.busy_reads >= 0) {
      EXPECT_EQ(reads, row.busy_reads + 1);
    }
    if (row.busy_reads < 0) {
      EXPECT_GE(platform::now_ms() - start, row.timeout_ms);
      EXPECT_NEAR(reads, row.timeout_ms / 5, 2);
    }
    for (int64_t s : clock_->slices()) EXPECT_LE(s, 5);  // it sleeps between reads, never long
  }
}

TEST_F(CompletionWaitTest, ParameterWritePollsWithTheTimer) {
  for (const WaitRow& row : kRows) {
    SCOPED_TRACE(::testing::Message() << "busy " << row.busy_reads << " fails " << row.fails);
    model_.set_write_completion(row.busy_reads, row.fails);
    const int before = model_.status_reads();
    TraceCapture::get().clear();
    EXPECT_EQ(_CRVN_WriteParameter(12, 34, 1, row.timeout_ms), row.result);
    if (row.busy_reads >= 0) {
      EXPECT_EQ(model_.status_reads() - before, row.busy_reads + 1);
    }
    const std::vector<std::string> lines = trace_lines();
    ASSERT_FALSE(lines.empty());
    if (row.result == 0) {
      EXPECT_EQ(lines.back(), "-->>ERROR during WriteParameter N\xB0" "12 = 34 (0x22), WaitCompletion=1");
    }
  }
}

TEST_F(CompletionWaitTest, AFailingStatusReadEndsTheWaitWithItsResult) {
  model_.set_write_completion(-1);
  const uint8_t b[1] = {1};
  model_.inject(emu::ReplyFault::kWrongEcho);  // the EEPROM write has no reply: the status read gets it
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 1, b, 1, 1000), 3);
  expect_back_in_step();
  model_.inject(emu::ReplyFault::kShort);
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 1, b, 1, 1000), 2);
}

// A script's write waiting for a board that keeps it under way: once the
// unload's stop applies to the waiting thread the wait ends (4, as a time-out)
// without another status read.
TEST_F(CompletionWaitTest, TheUnloadsStopEndsAScriptsCompletionWait) {
  model_.set_write_completion(-1);
  std::thread asker([] { script_stop::request(); });
  asker.join();
  const uint8_t b[1] = {1};
  const int before = model_.status_reads();
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 1, b, 1, 100000), 4);
  EXPECT_EQ(_CRVN_WriteParameter(3, 4, 1, 100000), 4);
  EXPECT_LE(model_.status_reads() - before, 2);
  script_stop::clear();
}

TEST_F(CompletionWaitTest, NoWaitFlagReturnsAfterTheWrite) {
  model_.set_write_completion(-1);
  const uint8_t b[1] = {1};
  const int before = model_.status_reads();
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 1, b, 0, 1000), 1);
  EXPECT_EQ(_CRVN_WriteParameter(1, 1, 0, 1000), 1);
  EXPECT_EQ(model_.status_reads(), before);
}

}  // namespace
}  // namespace crvn::testing
