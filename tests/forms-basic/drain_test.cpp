// The console drains: the byte rules, 255 bytes a timer tick, every byte
// on the drain message, the line cap and the drawing suspension.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console_lines_fake.h"
#include "forms/basic/console_drain.h"

namespace crvn::forms::basic {
namespace {

using testing::VectorConsole;

// Holds the console lock while pushing, the same way the window's test fixture fills the ring.
void push(ConsoleLink& link, const std::string& bytes) {
  std::lock_guard<std::mutex> hold(link.ConsoleLock());
  for (char c : bytes) link.ring().ConsoleRingPush(uint8_t(c));
}

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Carriage returns and bytes outside printable ASCII (0x07, 0xE9, 0, 0x7F) are dropped, and each
// line feed starts a new line. Every case gets a fresh link and console.
TEST(ConsoleDrain, ShowsPrintableBytesAndBreaksLinesAtLineFeeds) {
  const ByteCase cases[] = {
      {"carriage return ignored", "AB\r\nC", {"AB", "C"}},
      {"bell and accented byte dropped", "a\x07" "b\xE9" "c", {"abc"}},
      {"zero and delete dropped", std::string("x\0y\x7Fz", 5), {"xyz"}},
      {"final line feed starts an empty line", "ok\n", {"ok", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = std::make_unique<ConsoleLink>();
    VectorConsole console;
    push(*link, c.bytes);
    DrainTick(*link, console);
    EXPECT_EQ(console.lines, c.lines);
  }
}

// The last line stays open between ticks, so "C" from one tick and "D" from the next join into
// "CD".
TEST(ConsoleDrain, ALaterLineFeedFinishesTheLineBeingBuilt) {
  auto link = std::make_unique<ConsoleLink>();
  VectorConsole console;
  push(*link, "AB\r\nC");
  DrainTick(*link, console);
  push(*link, "D\n");
  DrainTick(*link, console);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"AB", "CD", ""}));
}

// One tick takes 255 bytes and leaves 45 in the ring, and each tick that drains bytes resumes
// drawing and shows the last line once, so two ticks count 2. DrainAll takes all 300 in one call.
TEST(ConsoleDrain, TheTimerTakes255BytesATickAndTheMessageTakesAll) {
  const std::string bytes(300, 'x');
  {
    auto link = std::make_unique<ConsoleLink>();
    VectorConsole console;
    push(*link, bytes);
    DrainTick(*link, console);
    EXPECT_EQ(console.lines, (std::vector<std::string>{std::string(255, 'x')}));
    EXPECT_EQ(link->ring().RingCount(), 45);
    EXPECT_EQ(console.suspended, 0) << "a tick that leaves bytes still resumes drawing";
    DrainTick(*link, console);
    EXPECT_EQ(console.lines, (std::vector<std::string>{bytes}));
    EXPECT_EQ(link->ring().RingCount(), 0);
    EXPECT_EQ(console.shown, 2);
  }
  {
    auto link = std::make_unique<ConsoleLink>();
    VectorConsole console;
    push(*link, bytes);
    DrainAll(*link, console);
    EXPECT_EQ(console.lines, (std::vector<std::string>{bytes}));
    EXPECT_EQ(console.suspended, 0);
  }
}

// With nothing to drain, the console still gets the line it writes into, but no scroll to the last
// line.
TEST(ConsoleDrain, AnEmptyRingOnlyGivesTheConsoleItsFirstLine) {
  auto link = std::make_unique<ConsoleLink>();
  VectorConsole console;
  DrainTick(*link, console);
  EXPECT_EQ(console.lines, (std::vector<std::string>{""}));
  EXPECT_EQ(console.shown, 0);
}

// 2002 lines plus a line feed finish "l2001" and open an empty line, which puts 2002 finished
// lines over the cap. So "l0" goes and the total stays 2002. With 2001 lines the new empty line
// brings the total to 2002 without any removal.
TEST(ConsoleDrain, KeepsAtMost2001FinishedLines) {
  auto link = std::make_unique<ConsoleLink>();
  VectorConsole console;
  for (int i = 0; i < 2002; ++i) console.lines.push_back("l" + std::to_string(i));
  push(*link, "\n");
  DrainAll(*link, console);
  ASSERT_EQ(console.lines.size(), 2002u);
  EXPECT_EQ(console.lines.front(), "l1");
  EXPECT_EQ(console.lines[2000], "l2001");
  EXPECT_EQ(console.lines.back(), "");

  // Below the cap nothing goes.
  VectorConsole small;
  for (int i = 0; i < 2001; ++i) small.lines.push_back("l" + std::to_string(i));
  push(*link, "\n");
  DrainTick(*link, small);
  EXPECT_EQ(small.lines.size(), 2002u);
  EXPECT_EQ(small.lines.front(), "l0");
}

// ResetConsole empties the ring, clears its overflow flag and leaves the console with a single
// empty line.
TEST(ConsoleDrain, ClearMonitorEmptiesTheRingTheFlagAndTheConsole) {
  auto link = std::make_unique<ConsoleLink>();
  VectorConsole console;
  push(*link, std::string(kRingSize + 1, 'z'));
  ASSERT_TRUE(link->ring().RingOverflow());
  console.lines = {"old", "text"};
  ResetConsole(*link, console);
  EXPECT_EQ(link->ring().RingCount(), 0);
  EXPECT_FALSE(link->ring().RingOverflow());
  EXPECT_EQ(console.lines, (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace crvn::forms::basic
