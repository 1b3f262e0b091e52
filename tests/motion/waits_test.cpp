// The homing and probe waits: status polls through the status query (the
// emulated board moves on by one step per status read), pauses through
// the fake clock, the "X" lines of homing, and the probe's results.
#include "fake_clock.h"
#include "motion_fixture.h"

namespace crvn::testing {
namespace {

class WaitsTest : public MotionTest {
 protected:
  void queue_moves(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(_CRVN_MoveSpeedRelBuf(100, 10, 0, 0, 0, 0, nullptr), 1);
    ASSERT_EQ(motion().queue.size(), size_t(n));
    board_->clear_writes();
    TraceCapture::get().clear();
  }
  int x_lines() {
    const auto t = trace_lines();
    return int(std::count(t.begin(), t.end(), "X"));
  }
  ScopedFakeClock clock_;
};

TEST_F(WaitsTest, HomingWaitsForAnEmptyBuffer) {
  queue_moves(3);
  EXPECT_EQ(_CRVN_MachineHome(0x01, 100, 0, 0, 0, 0), 1);
  // Three polls find moves queued, the fourth an empty buffer.
  std::vector<Bytes> expected(4, status_query());
  expected.push_back(Pkt().u8(71).u8(0x01).i32(100));
  EXPECT_EQ(writes(5), expected);
  EXPECT_EQ(x_lines(), 3);
  EXPECT_EQ(clock_->slices(), (std::vector<int64_t>{5, 5, 5, 2}));
  const emu::MotionState m = motion();
  EXPECT_EQ(m.executed, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(m.homing_left, 2);
}

TEST_F(WaitsTest, HomingWaitsWhileTheBoardIsHoming) {
  model_.update([](emu::BoardState& s) {
    s.motion.homing_reads = 4;
    s.position[0] = 77;
  });
  EXPECT_EQ(_CRVN_MachineHome(0x03, 1, 2, 0, 0, 0), 1);
  writes(2);  // the poll and the command have reached the board
  board_->clear_writes();
  TraceCapture::get().clear();
  clock_->clear_slices();
  EXPECT_EQ(_CRVN_MachineHome(0x03, 1, 2, 0, 0, 0), 1);
  EXPECT_EQ(x_lines(), 4);
  EXPECT_EQ(writes(6).size(), 6u);
  EXPECT_EQ(model_.state().position[0], 0);
}

TEST_F(WaitsTest, HomingPassesAFailingPollOnAndSendsNothing) {
  queue_moves(2);
  model_.inject(emu::ReplyFault::kWrongEcho);
  EXPECT_EQ(_CRVN_MachineHome(0x01, 100, 0, 0, 0, 0), 3);
  EXPECT_EQ(writes(1), std::vector<Bytes>{status_query()});
  EXPECT_TRUE(clock_->slices().empty());
}

struct ProbeRow {
  const char* name;
  int probe_reads;
  bool fails;
  std::function<void()> fault;
  int32_t result;
  int32_t value;      // through the pointer
  size_t polls;       // status-word polls
  bool reads_result;  // the probe-result query was sent
};

TEST_F(WaitsTest, ProbeEndsWithAResultOrAnError) {
  const std::vector<ProbeRow> rows = {
      {"result after three busy polls", 3, false, nullptr, 1, 1234, 4, true},
      {"result at once", 0, false, nullptr, 1, 1234, 1, true},
      {"probe error", 3, true, nullptr, 5, -1, 4, false},
      {"failing poll", 3, false, [&] { model_.inject(emu::ReplyFault::kShort); }, 2, -1, 1, false},
  };
  for (const ProbeRow& row : rows) {
    SCOPED_TRACE(row.name);
    model_.update([&](emu::BoardState& s) {
      s.motion.probe_reads = row.probe_reads;
      s.motion.probe_fails = row.fails;
      s.motion.probe_value = 1234;
      s.probe = 0;
    });
    board_->clear_writes();
    TraceCapture::get().clear();
    clock_->clear_slices();
    if (row.fault) row.fault();
    int32_t value = -1;
    EXPECT_EQ(_CRVN_ProbeAndReadBack(0x04, 0, 2, 1, 5000, 100, 10, 300, 400, &value), row.result);
    EXPECT_EQ(value, row.value);
    const size_t n = 1 + row.polls + (row.reads_result ? 1 : 0);
    std::vector<Bytes> expected = {Pkt().u8(40).u8(4).u8(0).u8(2).u8(1).u32(5000).u32(100).u32(10).u32(3).u32(4)};
    for (size_t i = 0; i < row.polls; ++i) expected.push_back(status_query());
    if (row.reads_result) expected.push_back(status_query(0x100));
    EXPECT_EQ(writes(n), expected);
    std::vector<int64_t> slices = {2};
    for (size_t i = 1; i < row.polls; ++i) slices.push_back(5);
    EXPECT_EQ(clock_->slices(), slices);
    const std::string probe_line = "Probe  Z- IN=2 NO MAX=5000 SPEED=100 FSTART=10 ACCEL=300 DECEL=400";
    std::vector<std::string> trace = {probe_line, probe_line};
    if (row.result == 1) trace.push_back("       Probe result = 1234");
    EXPECT_EQ(trace_without_polls(), trace);
    model_.clear_faults();
  }
}

TEST_F(WaitsTest, ProbeInSimulationTakesThePositionOfTheHighestAxis) {
  _CRVN_SetSimulationMode(1);
  simulated().position[0] = 11;
  simulated().position[2] = 33;
  int32_t value = 0;
  EXPECT_EQ(_CRVN_ProbeAndReadBack(0x05, 0, 1, 1, 1, 1, 1, 1, 1, &value), 1);
  EXPECT_EQ(value, 33);
  EXPECT_EQ(_CRVN_ProbeAndReadBack(0x01, 0, 1, 1, 1, 1, 1, 1, 1, nullptr), 1);
  EXPECT_EQ(simulated().probe.load(), 11);
  EXPECT_EQ(_CRVN_Probe(0, 0, 1, 1, 1, 1, 1, 1, 1), 1);  // no axis: kept
  EXPECT_EQ(simulated().probe.load(), 11);
  EXPECT_TRUE(nothing_written());
  EXPECT_TRUE(clock_->slices().empty());
}

// Every status wait keeps talking to the board it began on, or ends with
// 0: the board keeps reporting itself busy, and at the third pause of the
// wait (between two polls, as another thread would) the host leaves that
// board. The wait must end at its next poll without sending it, never go
// on against the simulated board or another board, and never send what it
// was waiting to send (the homing command, the probe-result query).
struct BusyWait {
  const char* name;
  std::function<void(emu::BoardState&)> keep_busy;
  std::function<void(emu::BoardModel&)> keep_writing;  // the completion waits' knob
  std::function<int32_t(int32_t* probe_value)> run;
};

struct Leave {
  const char* name;
  std::function<void()> leave;
  bool board1;  // the host is on board1 afterwards
};

TEST_F(WaitsTest, AWaitEndsWithZeroOnceItsBoardIsLeft) {
  SecondBoard second(boards_.folder());
  const uint8_t byte[1] = {7};
  constexpr int32_t kHour = 3600 * 1000;  // no time-out within the test
  const std::vector<BusyWait> waits = {
      {"homing", [](emu::BoardState& s) { s.motion.homing_left = 1 << 30; }, nullptr,
       [](int32_t*) { return _CRVN_MachineHome(0x01, 100, 0, 0, 0, 0); }},
      {"probe", [](emu::BoardState& s) { s.motion.probe_reads = 1 << 30; }, nullptr,
       [](int32_t* v) { return _CRVN_ProbeAndReadBack(0x04, 0, 2, 1, 5000, 100, 10, 300, 400, v); }},
      {"EEPROM completion", nullptr, [](emu::BoardModel& m) { m.set_write_completion(-1); },
       [&](int32_t*) { return _CRVN_WriteEEPROM(0, 1, byte, 1, kHour); }},
      {"parameter completion", nullptr, [](emu::BoardModel& m) { m.set_write_completion(-1); },
       [](int32_t*) { return _CRVN_WriteParameter(12, 34, 1, kHour); }},
  };
  const std::vector<Leave> leaves = {
      {"simulation switched on", [] { _CRVN_SetSimulationMode(1); }, false},
      {"simulation switched on and off again", [] {
         _CRVN_SetSimulationMode(1);
         _CRVN_SetSimulationMode(0);
       }, false},
      {"disconnect", [] { _CRVN_Disconnect(); }, false},
      {"connect to another board", [] { ASSERT_EQ(_CRVN_Connect(1), 1); }, true},
  };
  for (const BusyWait& wait : waits) {
    for (const Leave& leave : leaves) {
      SCOPED_TRACE(std::string(wait.name) + ", " + leave.name);
      _CRVN_SetSimulationMode(0);
      ASSERT_EQ(_CRVN_Connect(0), 1);
      model_.update([&](emu::BoardState& s) {
        s = emu::BoardState{};
        if (wait.keep_busy) wait.keep_busy(s);
      });
      model_.set_write_completion(0);
      if (wait.keep_writing) wait.keep_writing(model_);
      second.model.clear_log();
      int pauses = 0, reads_at_leave = -1;
      clock_->set_on_sleep([&](int64_t) {
        ++pauses;
        if (pauses == 3) {
          reads_at_leave = model_.status_reads();  // each poll's reply is in
          leave.leave();
        } else if (pauses == 50) {
          // A wait that went on: end it (off its board for good) rather than hang.
          _CRVN_SetSimulationMode(0);
          _CRVN_Disconnect();
        }
      });
      const int reads_before = model_.status_reads();
      int32_t value = -1;
      EXPECT_EQ(wait.run(&value), 0);
      clock_->set_on_sleep(nullptr);
      EXPECT_EQ(pauses, 3) << "the wait paused again after its board was left";
      EXPECT_EQ(value, -1);
      EXPECT_GT(reads_at_leave, reads_before);
      // A query's reply comes after everything written before it.
      _CRVN_SetSimulationMode(0);
      if (connected()) motion();
      EXPECT_EQ(model_.status_reads(), reads_at_leave);
      for (const std::string& c : logged_commands(model_)) EXPECT_NE(c, "MachineHome");
      for (const std::string& line : model_.log()) EXPECT_EQ(line.find("mask=0x100"), std::string::npos) << line;
      const std::vector<std::string> on_board1 = logged_commands(second.model);
      if (leave.board1) {
        // The connect's probe and its query of item 6, then the motion query.
        EXPECT_EQ(on_board1, (std::vector<std::string>{"GetSysInfo", "GetSysInfo", "GetBufferStatus"}));
      } else {
        EXPECT_TRUE(on_board1.empty());
      }
      _CRVN_Disconnect();
      model_.clear_log();
    }
  }
  model_.set_write_completion(0);
}

}  // namespace
}  // namespace crvn::testing
