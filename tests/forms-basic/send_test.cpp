// The block sender: chunks that fit the free space the board reports, at
// most 59 bytes each, and the 500 ms stall limit while bytes remain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crvn2/commands.h"
#include "fake_clock.h"
#include "fake_console_board.h"
#include "forms/basic/console_link.h"

namespace crvn::forms::basic {
namespace {

using testing::FakeConsoleBoard;
using testing::ScopedFakeClock;

std::vector<size_t> sizes(const std::vector<std::string>& chunks) {
  std::vector<size_t> s;
  for (const auto& c : chunks) s.push_back(c.size());
  return s;
}

std::string bytes_of(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('A' + i % 26);
  return s;
}

int32_t send(ConsoleLink& link, const std::string& s) {
  return link.SendConsoleBytes(int32_t(s.size()), reinterpret_cast<const uint8_t*>(s.data()));
}

struct ChunkCase {
  const char* name;
  size_t length;
  int32_t free;                 // reported by every answer
  std::vector<size_t> chunks;   // after the free-space query
};

TEST(SendConsoleBytes, ChunksFitTheFreeSpaceAndCarryAtMost59Bytes) {
  const ChunkCase cases[] = {
      {"1000 free", 100, 1000, {59, 41}},
      {"10 free", 35, 10, {10, 10, 10, 5}},
      {"exactly 59", 59, 300, {59}},
      {"nothing to send", 0, 300, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFakeClock clock;
    FakeConsoleBoard board;
    board.set_free_rule([&](size_t) { return c.free; });
    ConsoleLink link;
    const std::string data = bytes_of(c.length);
    EXPECT_EQ(send(link, data), 1);
    std::vector<size_t> expected{0};
    expected.insert(expected.end(), c.chunks.begin(), c.chunks.end());
    EXPECT_EQ(sizes(board.chunks()), expected);
    EXPECT_EQ(board.sent(), data);
  }
}

TEST(SendConsoleBytes, WaitsForABoardThatFreesSpaceLater) {
  ScopedFakeClock clock;
  clock->set_step_per_read_ns(1000000);  // 1 ms a clock read
  FakeConsoleBoard board;
  int answers = 0;
  // Full for a while (less than the stall limit), then room for 20.
  board.set_free_rule([&](size_t) { return ++answers < 50 ? 0 : 20; });
  ConsoleLink link;
  EXPECT_EQ(send(link, bytes_of(30)), 1);
  std::vector<size_t> non_empty;
  for (size_t s : sizes(board.chunks()))
    if (s) non_empty.push_back(s);
  EXPECT_EQ(non_empty, (std::vector<size_t>{20, 10}));
}

TEST(SendConsoleBytes, ABoardThatTakesNothingFailsAfter500ms) {
  ScopedFakeClock clock;
  clock->set_step_per_read_ns(1000000);
  FakeConsoleBoard board;
  board.set_free_rule([](size_t) { return 0; });
  ConsoleLink link;
  const int64_t start = platform::now_ms();
  EXPECT_EQ(send(link, bytes_of(5)), 0);
  const int64_t took = platform::now_ms() - start;
  EXPECT_GE(took, 500);
  EXPECT_LT(took, 510);
  for (const auto& c : board.chunks()) EXPECT_TRUE(c.empty());
}

// The last chunk's transfer may end after the limit: every byte was taken,
// so the send has succeeded.
TEST(SendConsoleBytes, ASlowLastTransferIsStillASuccess) {
  ScopedFakeClock clock;
  FakeConsoleBoard board;
  board.set_free_rule([&](size_t chunk) {
    if (chunk > 0) clock->advance_ms(800);
    return 300;
  });
  ConsoleLink link;
  EXPECT_EQ(send(link, bytes_of(40)), 1);
  // With bytes still waiting, the same slow transfer is a stall.
  board.clear_chunks();
  EXPECT_EQ(send(link, bytes_of(100)), 0);
  EXPECT_EQ(sizes(board.chunks()), (std::vector<size_t>{0, 59}));
}

TEST(SendConsoleBytes, AFailedTransferFails) {
  ScopedFakeClock clock;
  FakeConsoleBoard board;
  board.set_send_result(0);
  ConsoleLink link;
  EXPECT_EQ(send(link, "run\n"), 0);
  EXPECT_EQ(sizes(board.chunks()), (std::vector<size_t>{0}));  // nothing after the failed query
}

TEST(SendConsoleBytes, SucceedsAtOnceInSimulation) {
  ScopedFakeClock clock;
  FakeConsoleBoard board;
  _CRVN_SetSimulationMode(1);
  ConsoleLink link;
  EXPECT_EQ(send(link, bytes_of(500)), 1);
  _CRVN_SetSimulationMode(0);
  EXPECT_TRUE(board.chunks().empty());
}

}  // namespace
}  // namespace crvn::forms::basic
