// The status-monitor poller's pass against a scripted board, and the way
// its values, the core's mirrors and memo lines reach a monitor: coalesced,
// batched, capped, and dropped once the window is gone.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/runtime/monitor_thread.h"
#include "core/runtime/trace.h"
#include "forms/monitors/monitor_link.h"
#include "forms/monitors/monitor_pass.h"
#include "script/script_state.h"
#include "scripted_board.h"

namespace crvn::forms {
namespace {

// A target that records, per kind, every update handed to it.
class RecordingTarget : public MonitorTarget {
 public:
  std::set<int32_t> windows;
  std::map<int32_t, std::vector<MonitorUpdate>> got;
  bool WindowExists(int32_t kind) override { return windows.count(kind) != 0; }
  // As a closed window would, one that does not exist drops what it gets.
  void Deliver(int32_t kind, const MonitorUpdate& u) override {
    if (WindowExists(kind)) got[kind].push_back(u);
  }
  // Every update of kind merged, the latest value of each field winning.
  MonitorUpdate merged(int32_t kind) {
    MonitorMirror m(nullptr);
    for (const MonitorUpdate& u : got[kind]) m.Merge(u);
    return m.Take().values;
  }
};

class MonitorPass : public ::testing::Test {
 protected:
  void SetUp() override { script::SetScriptStatusText("en coupe"); }
  void TearDown() override { script::SetScriptStatusText(""); }

  // A status query answering values in mask order, with result.
  void AnswerStatus(int32_t result, std::vector<int32_t> values) {
    board_.status = [result, values](int32_t, int32_t* out) {
      for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
      return result;
    };
  }
  void AnswerOutputs(int32_t result, int32_t bits) {
    board_.outputs = [result, bits](int32_t* out) {
      *out = bits;
      return result;
    };
  }
  testing::ScriptedBoard board_;
  RecordingTarget target_;
};

TEST_F(MonitorPass, KindOneReadsInputsOutputsAndText) {
  target_.windows = {1};
  AnswerStatus(1, {static_cast<int32_t>(0x80000000u), 511, 12});
  AnswerOutputs(1, -1);
  RunMonitorPass(1, target_);
  EXPECT_EQ(board_.calls(), (std::vector<std::string>{"GetBoardStatus 0x680", "GetOutputAll"}));
  const MonitorUpdate u = target_.merged(1);
  EXPECT_EQ(u.inputs, 0x80000000u);
  EXPECT_EQ(u.ain1, 511);
  EXPECT_EQ(u.ain2, 12);
  EXPECT_EQ(u.outputs, 0xFFFFFFFFu);
  EXPECT_EQ(u.status_msg, "en coupe");
  EXPECT_FALSE(u.status_word);
}

TEST_F(MonitorPass, KindOneFailedQueryStillShowsOutputsAndText) {
  target_.windows = {1};
  AnswerStatus(0, {});
  AnswerOutputs(1, 0x5);
  RunMonitorPass(1, target_);
  const MonitorUpdate u = target_.merged(1);
  EXPECT_FALSE(u.inputs);
  EXPECT_FALSE(u.ain1);
  EXPECT_EQ(u.outputs, 0x5u);
  EXPECT_EQ(u.status_msg, "en coupe");

  target_.got.clear();
  AnswerOutputs(3, 0x7);  // both reads fail: the text still changes
  RunMonitorPass(1, target_);
  const MonitorUpdate v = target_.merged(1);
  EXPECT_FALSE(v.outputs);
  EXPECT_EQ(v.status_msg, "en coupe");
}

TEST_F(MonitorPass, KindTwoFailedOutputReadLeavesTheText) {
  target_.windows = {2};
  AnswerStatus(1, {0x21, 0x3, 100, 200});
  AnswerOutputs(0, 0);
  RunMonitorPass(2, target_);
  EXPECT_EQ(board_.calls(), (std::vector<std::string>{"GetBoardStatus 0x681", "GetOutputAll"}));
  const MonitorUpdate u = target_.merged(2);
  EXPECT_EQ(u.status_word, 0x21u);
  EXPECT_EQ(u.inputs, 0x3u);
  EXPECT_EQ(u.ain1, 100);
  EXPECT_EQ(u.ain2, 200);
  EXPECT_FALSE(u.outputs);
  EXPECT_FALSE(u.status_msg);

  target_.got.clear();
  AnswerOutputs(1, 0x9);
  RunMonitorPass(2, target_);
  EXPECT_EQ(target_.merged(2).status_msg, "en coupe");
}

TEST_F(MonitorPass, WithoutItsWindowAPassOnlyReadsOutputs) {
  AnswerStatus(1, {1, 2, 3, 4});
  AnswerOutputs(1, 0x1);
  for (int32_t kind : {1, 2}) {
    board_.clear_calls();
    RunMonitorPass(kind, target_);
    EXPECT_EQ(board_.calls(), std::vector<std::string>{"GetOutputAll"}) << kind;
    EXPECT_TRUE(target_.got.empty()) << kind;
  }
  board_.clear_calls();
  RunMonitorPass(3, target_);  // Monitor=3: nothing polled
  EXPECT_TRUE(board_.calls().empty());
}

TEST(MonitorMirror, ChangesCoalesceIntoOneDrain) {
  int drains = 0;
  MonitorMirror m([&drains] { ++drains; });
  for (uint32_t i = 1; i <= 100; ++i) {
    MonitorUpdate u;
    u.outputs = i;
    if (i == 50) u.status_word = 0x80;
    m.Merge(u);
    m.AddMemoLine("line " + std::to_string(i));
  }
  EXPECT_EQ(drains, 1);
  MonitorBatch b = m.Take();
  EXPECT_EQ(b.values.outputs, 100u);
  EXPECT_EQ(b.values.status_word, 0x80u);
  ASSERT_EQ(b.memo_lines.size(), 100u);
  EXPECT_EQ(b.memo_lines.front(), "line 1");
  EXPECT_EQ(b.memo_lines.back(), "line 100");

  EXPECT_FALSE(m.Take().values.outputs);  // taken once
  m.AddMemoLine("next");
  EXPECT_EQ(drains, 2);  // a new change after the drain asks again
}

TEST(MonitorMirror, QueuedLinesAreCappedAtTheMemoLimit) {
  MonitorMirror m(nullptr);
  for (size_t i = 0; i < kMemoLineLimit + 500; ++i) m.AddMemoLine(std::to_string(i));
  MonitorBatch b = m.Take();
  ASSERT_EQ(b.memo_lines.size(), kMemoLineLimit);
  EXPECT_EQ(b.memo_lines.front(), "500");
  EXPECT_EQ(b.memo_lines.back(), std::to_string(kMemoLineLimit + 499));
}

class MonitorLink : public ::testing::Test {
 protected:
  void SetUp() override { saved_kind_ = MonitorKind.load(); }
  void TearDown() override {
    DetachMonitors();
    trace::reset();
    MonitorKind.store(saved_kind_);
  }
  std::shared_ptr<MonitorMirror> Attach(int32_t kind) {
    auto m = std::make_shared<MonitorMirror>(nullptr);
    AttachMonitor(kind, m);
    return m;
  }
  int32_t saved_kind_ = 0;
};

TEST_F(MonitorLink, MirrorsGoToTheWindowOfTheMonitorKind) {
  MonitorKind.store(1);
  auto first = Attach(1);
  ShowMonitorOutputs(0x3);
  ShowMonitorStatus(0x80);     // only the second kind shows status words
  AddStatusMemoLine("status");  // and has a memo
  MonitorBatch b = first->Take();
  EXPECT_EQ(b.values.outputs, 0x3u);
  EXPECT_FALSE(b.values.status_word);
  EXPECT_TRUE(b.memo_lines.empty());

  MonitorKind.store(2);
  auto second = Attach(2);
  ShowMonitorOutputs(0x4);
  ShowMonitorStatus(0x80);
  AddStatusMemoLine("status");
  b = second->Take();
  EXPECT_EQ(b.values.outputs, 0x4u);
  EXPECT_EQ(b.values.status_word, 0x80u);
  EXPECT_EQ(b.memo_lines, std::vector<std::string>{"status"});
  EXPECT_FALSE(first->Take().values.outputs);

  MonitorKind.store(3);
  ShowMonitorOutputs(0x5);
  EXPECT_FALSE(second->Take().values.outputs);
}

TEST_F(MonitorLink, TraceLinesReachTheSecondMonitorUntilItGoes) {
  MonitorKind.store(2);
  auto second = Attach(2);
  _CRVN_SetVerboseMode(1);
  trace::line("GetBoardStatus 0x%8X = ", 0x1u);
  MonitorBatch b = second->Take();
  ASSERT_EQ(b.memo_lines.size(), 1u);
  EXPECT_NE(b.memo_lines[0].find("GetBoardStatus"), std::string::npos);

  DetachMonitor(2, second.get());
  trace::line("after");
  ShowMonitorStatus(0x1);
  MonitorPollPass(2);  // no window: nothing reaches the old mirror
  b = second->Take();
  EXPECT_TRUE(b.memo_lines.empty());
  EXPECT_FALSE(b.values.status_word);
  EXPECT_FALSE(MonitorAttached(2));

  auto next = Attach(2);  // a window destroyed late detaches only its own mirror
  DetachMonitor(2, second.get());
  EXPECT_TRUE(MonitorAttached(2));
}

}  // namespace
}  // namespace crvn::forms
