// *.bas files: what is written and read back, the line ends, tabs, code
// page, and files that cannot be read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/basic/bas_file.h"
#include "temp_dir.h"

namespace crvn::forms::basic {
namespace {

using Lines = std::vector<std::string>;

// Binary mode keeps CR LF pairs as they are, so the test sees the exact bytes on disk.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saving turns UTF-8 into code page 1252 (é becomes one byte E9), drops trailing blanks and tabs,
// and ends every line, the last too, with CR LF. A character outside the page is written as '?',
// and loading brings back the UTF-8 but the '?' stays.
TEST(BasFile, WritesCrLfCp1252WithoutTrailingBlanksAndReadsItBack) {
  testing::TempDir dir;
  const std::string path = dir.file("prog.bas");
  const Lines editor = {"10 print \"caf\xC3\xA9\"   ", "", "  x = 1\t", "\xCE\xA9"};
  ASSERT_TRUE(SaveBasFile(path, editor).ok);
  EXPECT_EQ(file_bytes(path), "10 print \"caf\xE9\"\r\n\r\n  x = 1\r\n?\r\n");
  Lines back;
  ASSERT_TRUE(LoadBasFile(path, back).ok);
  EXPECT_EQ(back, (Lines{"10 print \"caf\xC3\xA9\"", "", "  x = 1", "?"}));
}

struct ParseCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// CR LF, a lone LF and a lone CR each end a line, and a final line end adds no empty line. Each
// tab becomes four blanks whatever its column. High bytes map through code page 1252, 0x80 to the
// euro sign.
TEST(BasFile, ReadsAnyLineEndAndTurnsTabsIntoFourBlanks) {
  const ParseCase cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF and CR", "a\nb\rc", {"a", "b", "c"}},
      {"blank lines kept", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
      {"tabs", "\tx\t=\t1", {"    x    =    1"}},
      {"8-bit code page", "\x80 \xE9", {"\xE2\x82\xAC \xC3\xA9"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseBasText(c.bytes), c.lines);
  }
}

// A failed load leaves the caller's lines as they were and names the file in the error; a save
// into a folder that does not exist fails.
TEST(BasFile, AFileThatCannotBeOpenedLeavesTheLinesAndSaysWhy) {
  testing::TempDir dir;
  Lines lines = {"keep"};
  const BasFileResult r = LoadBasFile(dir.file("missing.bas"), lines);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("missing.bas"), std::string::npos);
  EXPECT_EQ(lines, (Lines{"keep"}));
  EXPECT_FALSE(SaveBasFile(dir.file("no/such/folder.bas"), lines).ok);
}

// Opening a named pipe for reading would block until a writer appears, so the load must fail at
// once with the open error. The read-only mode 0444 makes the save fail at creation and leaves the
// first content in place.
TEST(BasFile, AFifoIsNotWaitedForAndAReadOnlyFileIsNotReplaced) {
  testing::TempDir dir;
  const std::string fifo = dir.file("pipe.bas");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Lines lines = {"keep"};
  BasFileResult r = LoadBasFile(fifo, lines);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.find("Cannot open file \"" + fifo + "\"."), 0u) << r.error;
  EXPECT_EQ(lines, (Lines{"keep"}));

  // No write bit: refused for root too, and the file keeps its bytes.
  const std::string path = dir.file("prog.bas");
  ASSERT_TRUE(SaveBasFile(path, {"10 print 1"}).ok);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  r = SaveBasFile(path, {"10 print 2"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.find("Cannot create file \"" + path + "\"."), 0u) << r.error;
  ASSERT_TRUE(LoadBasFile(path, lines).ok);
  EXPECT_EQ(lines, (Lines{"10 print 1"}));
}

}  // namespace
}  // namespace crvn::forms::basic
