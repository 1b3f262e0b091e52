// Fixture of the motion suites: the board-command fixture (one emulated
// board, connected, every axis enabled by the connect) with the motion
// state reset around each test, a hook host that also records the slow
// stop hook, and a small builder for expected packets.
#pragma once
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/motion/axis_offsets.h"
#include "core/motion/lookahead.h"

namespace crvn::testing {

// Records the slow-stop hook besides the hooks of ScriptedHooks.
class MotionHooks : public ScriptedHooks {
 public:
  hooks::HookResult slow_stop_all_and_clear() override {
    ++slow_stops;
    return hooks::HookResult::ran();
  }
  int slow_stops = 0;
};

// An expected packet: fields little-endian; the length byte is filled in.
class Pkt {
 public:
  Pkt& u8(uint32_t v) { return put(v, 1); }
  Pkt& u16(uint32_t v) { return put(v, 2); }
  Pkt& u24(uint32_t v) { return put(v, 3); }
  Pkt& u32(uint32_t v) { return put(v, 4); }
  Pkt& i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
  operator Bytes() const {
    Bytes r = b_;
    r[0] = static_cast<uint8_t>(r.size() - 1);
    return r;
  }

 private:
  Pkt& put(uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes b_{0};
};

// A second emulated board ("board1", instance 1, after "board0") in the
// fixture's device folder, with its own command model. The model outlives
// the board's thread.
struct SecondBoard {
  explicit SecondBoard(const std::string& folder) : board(folder, "board1", &model) {}
  emu::BoardModel model;
  emu::Board board;
};

// The names of the commands a board's model logged, without their fields.
inline std::vector<std::string> logged_commands(const emu::BoardModel& m) {
  std::vector<std::string> out;
  for (const std::string& line : m.log()) out.push_back(line.substr(0, line.find(' ')));
  return out;
}

// The status query of one poll: code 70 and the mask.
inline Bytes status_query(uint32_t mask = 1) { return Pkt().u8(70).u32(mask); }

class MotionTest : public CommandTest {
 protected:
  void SetUp() override {
    reset_motion_state();
    CommandTest::SetUp();
    hooks::set_hook_host(&motion_hooks_);
  }
  void TearDown() override {
    CommandTest::TearDown();
    reset_motion_state();
  }
  // The trace lines without the status polls' own lines.
  std::vector<std::string> trace_without_polls() {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines())
      if (l.rfind("GetBoardStatus", 0) != 0) out.push_back(l);
    return out;
  }
  // The board's motion state once it has processed every write so far: a
  // query's reply comes after everything written before it.
  emu::MotionState motion() {
    int32_t space = 0;
    trace::Sink sink = trace::g_sink.exchange(nullptr);
    EXPECT_EQ(_CRVN_GetBufferStatus(&space), 1);
    trace::g_sink = sink;
    return model_.state().motion;
  }

  MotionHooks motion_hooks_;
};

}  // namespace crvn::testing
