// Trace bytes: the mode sequences of the trace switch, the stamp, the tags
// and their order, 8-bit texts, the line limit, the memo hook, a trace that
// is off costing nothing, what stands at the file's name, and the lines a
// host that dies leaves behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "trace_fixture.h"

namespace crvn {
namespace {

using crvn::testing::TraceFixture;

class TraceTest : public TraceFixture {};

// One step of a sequence: a trace mode (text == nullptr) or a line to trace.
struct Step {
  int32_t mode;
  const char* text;
};
Step mode(int32_t m) { return {m, nullptr}; }
Step text(const char* t) { return {0, t}; }

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  const char* file;  // expected bytes, "<none>" for no file
};

class TraceSequence : public TraceFixture, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(TraceSequence, WritesTheExpectedFile) {
  for (const Step& s : GetParam().steps) {
    if (s.text == nullptr) {
      EXPECT_EQ(_CRVN_SetVerboseMode(s.mode), 1);
    } else {
      CRVN_TRACE("%s", s.text);
    }
  }
  EXPECT_EQ(file_bytes(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TraceSequence,
    ::testing::Values(
        SequenceCase{"OneAfterTwoKeepsTheFile", {mode(2), text("a"), mode(1), text("b")}, "     0 a\n     0 b\n"},
        SequenceCase{"ZeroAfterTwoThenOneAppends",
                     {mode(2), text("a"), mode(0), text("lost"), mode(1), text("c")},
                     "     0 a\n     0 c\n"},
        SequenceCase{"SecondTwoStartsAnew", {mode(2), text("a"), mode(2), text("b")}, "     0 b\n"},
        SequenceCase{"OtherValueIsOff", {mode(2), text("a"), mode(7), text("b"), mode(-1), text("c")},
                     "     0 a\n"},
        SequenceCase{"OneAloneMakesNoFile", {mode(1), text("a")}, "<none>"},
        SequenceCase{"OffAtLoad", {text("a")}, "<none>"}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST_F(TraceTest, ModeTwoEmptiesAnExistingFile) {
  std::ofstream(trace_path(), std::ios::binary) << "old contents\n";
  _CRVN_SetVerboseMode(2);
  CRVN_TRACE("Connect");
  EXPECT_EQ(file_bytes(), "     0 Connect\n");
}

TEST_F(TraceTest, StampIsMillisecondsSinceInitInSixColumns) {
  _CRVN_SetVerboseMode(2);
  clock_->advance_ms(1234);
  CRVN_TRACE("Disconnect");
  clock_->advance_ms(1234567 - 1234);
  CRVN_TRACE("Disconnect");
  EXPECT_EQ(file_bytes(), "  1234 Disconnect\n1234567 Disconnect\n");
}

TEST_F(TraceTest, TagsFollowTheTextInFileOnlyInFixedOrder) {
  std::vector<std::string> memo;
  static std::vector<std::string>* memo_sink;
  memo_sink = &memo;
  trace::set_memo_hook([](const char* line) { memo_sink->push_back(line); });
  _CRVN_SetVerboseMode(2);

  ScriptCallDepth = 1;
  InTimerCall = true;
  CRVN_TRACE("GetInputAll = 0x%X", 0x5u);
  ScriptCallDepth = 2;
  InEvent = true;
  CRVN_TRACE("x");
  ScriptCallDepth = 0;
  InTimerCall = false;
  CRVN_TRACE("y");
  InEvent = false;
  CRVN_TRACE("z");

  EXPECT_EQ(file_bytes(),
            "     0 GetInputAll = 0x5 (INLUA=1)  (IN TIMER)\n"
            "     0 x (INLUA=2)  (USING LUA) (IN TIMER)\n"
            "     0 y (USING LUA)\n"
            "     0 z\n");
  EXPECT_EQ(memo, (std::vector<std::string>{"     0 GetInputAll = 0x5", "     0 x", "     0 y", "     0 z"}));
  trace::set_memo_hook(nullptr);
}

TEST_F(TraceTest, EightBitTextsAreWrittenByteForByte) {
  _CRVN_SetVerboseMode(2);
  CRVN_TRACE("GetInput N\xB0" "%d = %d", 3, 1);
  trace::Line l;
  l.add("Read EEPROM from %d to %d :", 0, 2).add(" 0x%X", 0xABu).add(" 0x%X", 0u);
  l.emit();
  l.emit();  // a line goes out once
  EXPECT_EQ(file_bytes(), std::string("     0 GetInput N\xB0" "3 = 1\n") + "     0 Read EEPROM from 0 to 2 : 0xAB 0x0\n");
}

TEST_F(TraceTest, OverlongLineIsCutToTheBuffer) {
  _CRVN_SetVerboseMode(2);
  std::string big(3000, 'x');
  trace::Line l;
  l.add("%s", big.c_str()).add("more");
  l.emit();
  std::string bytes = file_bytes();
  ASSERT_EQ(bytes.size(), 1023u + 1u);  // 1023 bytes and the line end
  EXPECT_EQ(bytes.substr(0, 7), "     0 ");
  EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(TraceTest, OffEvaluatesNoArgument) {
  int evaluated = 0;
  CRVN_TRACE("%d", ++evaluated);
  _CRVN_SetVerboseMode(1);
  CRVN_TRACE("%d", ++evaluated);
  EXPECT_EQ(evaluated, 1);
}

TEST_F(TraceTest, UncreatableFileStillFeedsTheMemo) {
  platform::set_host_folder_for_tests(dir_.file("missing-folder"));
  static int memo_lines;
  memo_lines = 0;
  trace::set_memo_hook([](const char*) { ++memo_lines; });
  EXPECT_EQ(_CRVN_SetVerboseMode(2), 1);
  EXPECT_TRUE(trace::on());
  CRVN_TRACE("Connect");
  EXPECT_EQ(memo_lines, 1);
  trace::set_memo_hook(nullptr);
  CRVN_TRACE("Connect");
  EXPECT_EQ(memo_lines, 1);
}

// Open descriptors of this process that name path.
int open_descriptors_of(const std::string& path) {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    if (len > 0 && std::string(target, static_cast<size_t>(len)) == path) ++n;
  }
  closedir(d);
  return n;
}

TEST_F(TraceTest, SecondModeTwoClosesTheOldFile) {
  _CRVN_SetVerboseMode(2);
  CRVN_TRACE("first");
  _CRVN_SetVerboseMode(2);
  _CRVN_SetVerboseMode(2);
  EXPECT_EQ(open_descriptors_of(trace_path()), 1);
  trace::close_file();
  EXPECT_EQ(open_descriptors_of(trace_path()), 0);
  EXPECT_EQ(file_bytes(), "");
}

TEST_F(TraceTest, EachLineIsInTheFileOnceTraced) {
  _CRVN_SetVerboseMode(2);
  CRVN_TRACE("first");
  EXPECT_EQ(file_bytes(), "     0 first\n");
  CRVN_TRACE("second");
  EXPECT_EQ(file_bytes(), "     0 first\n     0 second\n");
  trace::close_file();
  EXPECT_EQ(file_bytes(), "     0 first\n     0 second\n");
}

TEST_F(TraceTest, LinesOfAnotherWriterOfTheFileAreKept) {
  _CRVN_SetVerboseMode(2);
  CRVN_TRACE("ours 1");
  {
    // Another process tracing into the same file appends its own lines.
    std::ofstream other(trace_path(), std::ios::binary | std::ios::app);
    other << "theirs\n";
  }
  CRVN_TRACE("ours 2");
  EXPECT_EQ(file_bytes(), "     0 ours 1\ntheirs\n     0 ours 2\n");
}

// Whatever stands at the trace file's name that is no regular file counts
// as a file that cannot be created: mode 2 returns at once (a FIFO nobody
// reads would hold an open for writing for good), the trace still feeds
// the memo, and the thing at the name is left as it was.
TEST_F(TraceTest, NoRegularFileAtTheNameIsIgnoredWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::function<bool(const std::string&)> left_alone;
  };
  auto is_fifo = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  };
  auto is_folder = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  const std::string fifo_elsewhere = dir_.file("elsewhere.fifo");
  ASSERT_EQ(::mkfifo(fifo_elsewhere.c_str(), 0600), 0);
  const Case cases[] = {
      {"FIFO nobody reads", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, is_fifo},
      {"link to a FIFO", [&](const std::string& p) { ASSERT_EQ(::symlink(fifo_elsewhere.c_str(), p.c_str()), 0); },
       [&](const std::string&) { return is_fifo(fifo_elsewhere); }},
      {"link to a device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); },
       [](const std::string& p) {
         char target[64] = {};
         return ::readlink(p.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/null";
       }},
      {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, is_folder},
  };
  static int memo_lines;
  trace::set_memo_hook([](const char*) { ++memo_lines; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo_lines = 0;
    c.make(trace_path());
    EXPECT_EQ(_CRVN_SetVerboseMode(2), 1);
    EXPECT_TRUE(trace::on());
    CRVN_TRACE("Connect");
    EXPECT_EQ(memo_lines, 1);
    EXPECT_EQ(open_descriptors_of(trace_path()), 0);
    EXPECT_TRUE(c.left_alone(trace_path()));
    // Once a regular file can be made there, mode 2 makes it.
    std::filesystem::remove(trace_path());
    _CRVN_SetVerboseMode(2);
    CRVN_TRACE("again");
    EXPECT_EQ(file_bytes(), "     0 again\n");
    trace::close_file();
    std::filesystem::remove(trace_path());
  }
  trace::set_memo_hook(nullptr);
}

// A host that dies right after tracing leaves every line it traced, whole:
// nothing waits in the process for a later write. The child traces n lines
// (long enough that 1004 of them pass several 4 KB blocks) and dies.
TEST_F(TraceTest, AHostThatDiesKeepsEveryLineItTraced) {
  enum class Death { kAbort, kExit, kKill };
  const struct {
    Death death;
    const char* what;
  } deaths[] = {{Death::kAbort, "abort()"}, {Death::kExit, "_exit()"}, {Death::kKill, "SIGKILL"}};
  for (const auto& d : deaths) {
    for (int n : {14, 104, 1004}) {
      SCOPED_TRACE(::testing::Message() << d.what << " after " << n << " lines");
      std::filesystem::remove(trace_path());
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::signal(SIGABRT, SIG_DFL);
        _CRVN_SetVerboseMode(2);
        for (int i = 0; i < n; ++i) CRVN_TRACE("SetOutput %d to %d", i, i & 1);
        if (d.death == Death::kAbort) std::abort();
        if (d.death == Death::kKill) ::kill(::getpid(), SIGKILL);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // Compared line by line, so a failure says how much was kept.
      std::istringstream file(file_bytes());
      std::string line;
      int whole = 0;
      while (std::getline(file, line) && !file.eof()) {
        ASSERT_EQ(line, "     0 SetOutput " + std::to_string(whole) + " to " + std::to_string(whole & 1));
        ++whole;
      }
      EXPECT_EQ(whole, n) << "whole lines in the file";
      EXPECT_EQ(line, "") << "a cut line after them";
    }
  }
}

}  // namespace
}  // namespace crvn
