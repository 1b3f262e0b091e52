// Trace lines from several threads stay whole: every line of the file is
// exactly one thread's line, and none is lost, with the memo fed alongside.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "trace_fixture.h"

namespace crvn {
namespace {

using crvn::testing::TraceFixture;

class TraceThreaded : public TraceFixture {};

constexpr int kThreads = 6;
constexpr int kLines = 300;
const std::string kPad(150, '.');

TEST_F(TraceThreaded, LinesFromSeveralThreadsStayWhole) {
  static std::atomic<int> memo_lines;
  memo_lines = 0;
  trace::set_memo_hook([](const char*) { memo_lines.fetch_add(1, std::memory_order_relaxed); });
  _CRVN_SetVerboseMode(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        trace::Line l;
        l.add("T%d ", t).add("%s", kPad.c_str()).add(" L%d", i);
        l.emit();
      }
    });
  }
  // Switching modes meanwhile must not tear a line either.
  for (int i = 0; i < 50; ++i) _CRVN_SetVerboseMode(1);
  for (auto& th : threads) th.join();
  trace::set_memo_hook(nullptr);

  std::istringstream in(file_bytes());
  std::set<std::pair<int, int>> seen;
  std::string line;
  while (std::getline(in, line)) {
    int t = -1, i = -1;
    char pad[200] = {0};
    ASSERT_EQ(std::sscanf(line.c_str(), "     0 T%d %150[.] L%d", &t, pad, &i), 3) << line;
    ASSERT_EQ(line, "     0 T" + std::to_string(t) + " " + kPad + " L" + std::to_string(i));
    EXPECT_TRUE(seen.insert({t, i}).second) << line;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(memo_lines.load(), kThreads * kLines);
}

}  // namespace
}  // namespace crvn
