// "Load RAM": what is sent, the collection windows, the listing parsed into
// program lines; and the editor's clean-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_console_board.h"
#include "forms/basic/editor_cleanups.h"
#include "forms/basic/ram_listing.h"

namespace crvn::forms::basic {
namespace {

using testing::FakeConsoleBoard;
using testing::ScopedFakeClock;

// Converts the test's text to the byte vector that ListingToProgram takes and that
// CollectRamListing returns, so an answer can be written as a plain string.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
using Lines = std::vector<std::string>;

// The answer is the raw console text after the list command. The program is the line texts
// expected in the editor, with their numbers removed.
struct ListingCase {
  const char* name;
  std::string answer;
  Lines program;
};

// The cases separate empty RAM from no answer. An echo and an empty line give {""}, while a lone
// prompt or nothing at all gives {}.
TEST(LoadRam, TheListingBecomesTheProgramLines) {
  const ListingCase cases[] = {
      {"listing", "> list\r\n10 a = 1\r\n20 print a\r\n> ", {"a = 1", "print a"}},
      {"empty RAM", "> list\r\n\r\n> ", {""}},
      {"leading empty lines go", "\r\n\r\n> list\r\n5 x\r\n> ", {"x"}},
      {"no echo of the command", "1 y = 2\r\n> ", {"y = 2"}},
      // The echo without its prompt is still the command, not a program line.
      {"echo without the prompt", "list\r\n10 a = 1\r\n> ", {"a = 1"}},
      {"echo after a bare prompt", ">list \r\n10 a = 1\r\n> ", {"a = 1"}},
      {"echo alone", "list\r\n\r\n> ", {""}},
      {"a first line that only mentions list stays", "10 print \"list\"\r\n> ", {"print \"list\""}},
      {"only the prompt", "> ", {}},
      {"no answer", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListingToProgram(bytes(c.answer)), c.program);
  }
  // Only the single empty line that an empty RAM lists counts as empty RAM. The {} of a missing
  // answer does not.
  EXPECT_TRUE(IsEmptyRamListing(ListingToProgram(bytes("> list\r\n\r\n> "))));
  EXPECT_FALSE(IsEmptyRamListing(ListingToProgram(bytes(""))));
}

TEST(LoadRam, BreaksThenListsAndCollectsUntil500msAfterTheLastBlock) {
  ScopedFakeClock clock;
  clock->set_step_per_read_ns(1000000);
  FakeConsoleBoard board;
  ConsoleLink link;
  int reads = 0;
  int64_t last_block_ms = 0;
  // The listing is 8 + 10 + 100 = 118 bytes. queue_output cuts at 61 bytes, so the two substrings
  // each go out as one block of 61 and 57 bytes.
  const std::string listing = "> list\r\n10 a = 1\r\n" + std::string(100, 'x');
  board.set_on_read([&] {
    // The listing comes in blocks, the second 300 ms after the first.
    if (++reads == 3) board.queue_output(listing.substr(0, 61));
    if (reads == 300) {
      board.queue_output(listing.substr(61));
      // The time of the last block is taken when it is queued, so end minus this time is the
      // silence the collection waited through.
      last_block_ms = platform::now_ms();
    }
  });
  const int64_t start = platform::now_ms();
  const std::vector<uint8_t> got = CollectRamListing(link);
  const int64_t end = platform::now_ms();
  EXPECT_EQ(got, bytes(listing));
  EXPECT_GE(end - last_block_ms, 500);
  EXPECT_LT(end - last_block_ms, 520);
  const std::vector<std::string> chunks = board.chunks();
  // The list command is "list\n" padded with 58 zero bytes, 63 bytes in all. The sender's chunk
  // limit splits it into two.
  ASSERT_EQ(chunks.size(), 5u);  // query, break, query, the list command in two chunks
  EXPECT_EQ(chunks[1], "\x03");
  EXPECT_EQ(chunks[3] + chunks[4], "list\n" + std::string(58, '\0'));
  EXPECT_GE(end - start, 100);
}

TEST(LoadRam, WithoutAnAnswerTheCollectionEndsAfterOneSecond) {
  ScopedFakeClock clock;
  clock->set_step_per_read_ns(1000000);
  FakeConsoleBoard board;
  ConsoleLink link;
  int64_t list_sent = 0;
  // Every non-empty chunk stamps the time, so after the send list_sent holds the moment the
  // command's last chunk went.
  board.set_free_rule([&](size_t chunk) {
    if (chunk > 0) list_sent = platform::now_ms();  // the last is the list command's end
    return 300;
  });
  EXPECT_TRUE(CollectRamListing(link).empty());
  const int64_t waited = platform::now_ms() - list_sent;
  EXPECT_GE(waited, 1000);
  EXPECT_LT(waited, 1020);
}

struct CleanupCase {
  const char* name;
  void (*cleanup)(Lines&);
  Lines before;
  Lines after;
};

// DeleteLineNumbers drops leading blanks, the digits and the one character after them: "12abc"
// gives "bc" and "7" gives "". DeleteAllComments cuts from the first apostrophe, even inside
// quotes. DeleteTabulation drops only leading spaces.
TEST(EditorCleanups, EachTouchesOnlyWhatItNames) {
  const CleanupCase cases[] = {
      {"line numbers", DeleteLineNumbers,
       {"  120 GOTO 10", "7", "   ", "print 5", "", "42", "12abc", " x 1"},
       {"GOTO 10", "", "   ", "print 5", "", "", "bc", " x 1"}},
      {"comments", DeleteAllComments, {"print 'x' ' note", "' all", "", "a = 1"}, {"print ", "", "", "a = 1"}},
      {"tabulation", DeleteTabulation, {"    a = 1", "   ", "b  ", "", "\tc"}, {"a = 1", "", "b  ", "", "\tc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = c.before;
    c.cleanup(lines);
    EXPECT_EQ(lines, c.after);
  }
}

}  // namespace
}  // namespace crvn::forms::basic
