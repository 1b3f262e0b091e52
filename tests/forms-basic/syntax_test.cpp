// The BASIC tokeniser's classes on sample lines, and the editor's hint and
// template tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/basic/basic_language.h"
#include "forms/basic/basic_syntax.h"

namespace crvn::forms::basic {
namespace {

// The line with each byte replaced by its class letter: . plain, c comment,
// n number, k keyword, s string, y symbol.
std::string classes(const std::string& line, bool in_block = false, bool* open = nullptr) {
  // in_block says whether the line starts inside an open { } comment. Its state at the end of the
  // line comes back in in_block_comment.
  const TokenisedLine t = TokeniseBasicLine(line, in_block);
  // Bytes that no token covers stay '?'. Every expected string here has a letter for each byte, so
  // the tokens must cover the whole line.
  std::string out(line.size(), '?');
  // The letters are indexed by int(tok.kind), so their order must follow the TokenClass values.
  const char letters[] = {'.', 'c', 'n', 'k', 's', 'y'};
  for (const Token& tok : t.tokens) out.replace(tok.start, tok.length, tok.length, letters[int(tok.kind)]);
  if (open) *open = t.in_block_comment;
  return out;
}

struct LineCase {
  std::string line;
  std::string classes;
};

// Keywords are found only as whole words: "endx" and "2nd" stay plain, while "0x1F" counts as a
// number. An apostrophe inside a string stays part of the string, and braces mark a comment within
// the line.
TEST(BasicTokeniser, ClassesOfSampleLines) {
  const LineCase cases[] = {
      {"If x=0x1F Then", "kky.ynnnnykkkk"},
      {"PRINT \"a'b\" ' note", "kkkkkysssssycccccc"},
      {"outall(3)", "kkkkkkkny"},
      {"x2 = 12.5+y", "..yyynnnn.."},
      {"for next", "kkkkkkkk"},
      {"endx = 2nd", "....yyy..."},
      {"a{b}c", ".ccc."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(classes(c.line), c.classes);
  }
}

// The caller passes each line's open flag in as the next line's in_block. That way a comment
// opened by { runs over whole lines until a }.
TEST(BasicTokeniser, ABlockCommentRunsAcrossLines) {
  bool open = false;
  EXPECT_EQ(classes("x { start", false, &open), ".yccccccc");
  EXPECT_TRUE(open);
  EXPECT_EQ(classes("still", true, &open), "ccccc");
  EXPECT_TRUE(open);
  EXPECT_EQ(classes("end } goto", true, &open), "cccccykkkk");
  EXPECT_FALSE(open);
}

TEST(BasicTokeniser, StylesOfTheClasses) {
  EXPECT_EQ(StyleOf(TokenClass::kComment).rgb, 0x000080u);
  EXPECT_TRUE(StyleOf(TokenClass::kComment).italic);
  EXPECT_EQ(StyleOf(TokenClass::kNumber).rgb, 0xFF00FFu);
  EXPECT_TRUE(StyleOf(TokenClass::kNumber).bold);
  EXPECT_EQ(StyleOf(TokenClass::kKeyword).rgb, 0x008000u);
  EXPECT_EQ(StyleOf(TokenClass::kKeyword).point_size, 8);
  EXPECT_EQ(StyleOf(TokenClass::kString).rgb, 0x0000FFu);
  EXPECT_EQ(StyleOf(TokenClass::kSymbol).rgb, 0x008080u);
}

// Index 30 holds a UTF-8 é as the bytes C3 A9. The counts and indexes fix the exact order of the
// tables.
TEST(BasicLanguage, TablesHoldTheirEntriesInOrder) {
  EXPECT_EQ(BasicKeywords().size(), 104u);
  EXPECT_EQ(ParameterHints().size(), 18u);
  const auto& t = CompletionTemplates();
  ASSERT_EQ(t.size(), 59u);
  EXPECT_EQ(t[0], "AIn(Chanel)");
  EXPECT_EQ(t[29], "MoveInterp AxesBit,Accel,Vitesse,Decel,Targets");
  EXPECT_EQ(t[30], "OUT Num\xC3\xA9ro, Valeur");
  EXPECT_EQ(t[58], "UserMem(MemoryNumbre)");
}

// The hint depends on the word that ends the text, compared without regard to case. A longer word
// ("maxi") or a trailing blank gives no hint.
TEST(BasicLanguage, HintsFollowAKnownNameWithoutRegardToCase) {
  EXPECT_EQ(HintFor("x = max"), "Max(Value1; Value2)");
  EXPECT_EQ(HintFor("y = GetEEData16"), "GetEEData16(Data_number 0 to 511)");
  EXPECT_EQ(HintFor("if In"), "In(InputNumber)");
  EXPECT_EQ(HintFor("x = maxi"), "");
  EXPECT_EQ(HintFor("x = "), "");
}

}  // namespace
}  // namespace crvn::forms::basic
