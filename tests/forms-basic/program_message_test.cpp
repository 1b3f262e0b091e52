// "Write RAM": the exact bytes sent for the editor's lines, with the
// constant pre-processor, and the definition without a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/basic/program_message.h"

namespace crvn::forms::basic {
namespace {

// The program text is what goes between the frame's opening 0x03 "new" 0x0A and its final 0x0A.
struct MessageCase {
  const char* name;
  std::vector<std::string> editor;
  std::string program;  // what follows 0x03 "new" 0x0A, before the final 0x0A
};

TEST(WriteRam, SendsTheProcessedLinesNumberedByPosition) {
  const MessageCase cases[] = {
      {"empty editor", {""}, ""},
      {"empty line skips its number", {"a = 1", "", "print a"}, "1 a = 1\n3 print a\n"},
      {"constant at every use, numbering follows the copy",
       {"const MAX = -5", "x = MAX", "y = MAX + MAX"},
       "1 x = -5\n2 y = -5 + -5\n"},
      {"comment after the value", {"const A = 1 ' one", "print A"}, "1 print 1\n"},
      {"definition inside a comment", {"x = 1 ' const A = 2", "print A"}, "1 x = 1 ' const A = 2\n2 print A\n"},
      {"parentheses belong to the value", {"const B = (2)", "y = B*B"}, "1 y = (2)*(2)\n"},
      {"only whole words", {"const N = 3", "NN = N", "print N2, N_x, _N, N"}, "1 NN = 3\n2 print N2, N_x, _N, 3\n"},
      {"const inside a longer word is no definition", {"myconst D = 4"}, "1 myconst D = 4\n"},
      {"after blanks and after a tab", {"   const E = 5", "x = 1: \tconst F = 6", "print E F"}, "1 print 5 6\n"},
      {"a definition below its use", {"print K", "const K = 9"}, "1 print 9\n"},
      {"value ends at a blank", {"const G = 12 34", "print G"}, "1 print 12\n"},
      {"CP1252 with ? for the rest", {"print \"\xC3\xA9\xE2\x82\xAC\xCE\xA9\""}, "1 print \"\xE9\x80?\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PreprocessResult p = PreprocessConstants(c.editor);
    // ASSERT ends the whole test at the first case that fails to pre-process, so the message check
    // never runs on a failed result.
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BuildProgramMessage(p.lines), "\x03new\n" + c.program + "\n");
  }
}

// A definition with no value, or with neither name nor value, makes the result not ok. bad_line
// holds that line's text as written.
TEST(WriteRam, ADefinitionWithoutValueStopsTheSend) {
  for (const char* line : {"const C =", "const C =  \t", "const ="}) {
    SCOPED_TRACE(line);
    const PreprocessResult p = PreprocessConstants({"print 1", line, "print C"});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.bad_line, line);
  }
}

// Each definition's value names the next one twice, so every replacement
// doubles the uses: without a bound the copy grows to 2^40 names.
TEST(WriteRam, ConstantsThatDoubleEachOtherStopTheSend) {
  // The chain is "const A = Ax+Ax", then "const Ax = Axx+Axx", and so on for 40 definitions. The
  // last name refers to A followed by 40 x's, which is never defined.
  std::vector<std::string> lines = {"print A"};
  for (size_t i = 0; i < 40; ++i) {
    const std::string next = "A" + std::string(i + 1, 'x');
    lines.push_back("const A" + std::string(i, 'x') + " = " + next + "+" + next);
  }
  const PreprocessResult p = PreprocessConstants(lines);
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.too_large);
}

// 3000 lines of 40 characters come to well over 64 KiB once each gets its number and a line feed.
TEST(WriteRam, AProgramLongerThan64KiBIsSentWhole) {
  std::vector<std::string> lines(3000, std::string(40, 'p'));
  const std::string message = BuildProgramMessage(lines);
  EXPECT_GT(message.size(), 65536u);
  EXPECT_EQ(message.substr(message.size() - 47), "3000 " + std::string(40, 'p') + "\n\n");
}

}  // namespace
}  // namespace crvn::forms::basic
