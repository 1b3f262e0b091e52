// The grid text form: the exact bytes written, the escape of line breaks
// in texts, reading a stream of sections that ends each at the first line
// not its own, and a whole file in each encoding and line-end style.
#include <gtest/gtest.h>

#include <string>

#include "forms/support/grid_text_stream.h"

namespace crvn::forms {
namespace {

// Latin-1 text as UTF-16 code units, little- or big-endian.
std::string Utf16Of(const std::string& latin1, bool big_endian = false) {
  std::string out;
  for (char c : latin1) {
    out += big_endian ? '\0' : c;
    out += big_endian ? c : '\0';
  }
  return out;
}

// A section as one readable line, so a failure shows what differs.
std::string Dump(const GridSection& s) {
  std::string out = std::to_string(s.columns) + "x" + std::to_string(s.rows) + " |";
  for (const auto& w : s.widths) out += " w" + std::to_string(w.column) + "=" + std::to_string(w.width);
  out += " |";
  for (const auto& c : s.cells) {
    out += " " + std::to_string(c.column) + "," + std::to_string(c.row) + ":";
    for (char ch : c.text) out += (static_cast<unsigned char>(ch) < 0x20) ? "<" + std::to_string(ch) + ">" : std::string(1, ch);
  }
  return out;
}

GridSection Materials() {
  GridSection s;
  s.columns = 3;
  s.rows = 2;
  s.widths = {{0, 24}, {1, 120}, {2, 64}};
  s.cells = {{1, 0, "Nom"}, {2, 0, "Hauteur\ramor\xC3\xA7" "age"}, {0, 1, "1"},
             {1, 1, "Acier, 6 mm"}, {2, 1, ""}};
  return s;
}

TEST(GridTextStream, WritesTheExactLines) {
  const std::string lines =
      "3,2\r\ncw 0,24\r\ncw 1,120\r\ncw 2,64\r\n"
      "1,0,Nom\r\n2,0,Hauteur\tamor\xE7" "age\r\n0,1,1\r\n1,1,Acier, 6 mm\r\n";  // the empty cell has no line
  EXPECT_EQ(EncodeGridSectionUtf16Le(Materials()), Utf16Of(lines));
  EXPECT_EQ(EncodeGridFileUtf16Le(Materials()), "\xFF\xFE" + Utf16Of(lines));
}

TEST(GridTextStream, LineBreaksInTextsAreEscapedAndReadBack) {
  struct Row {
    std::string text;    // in the grid
    std::string stored;  // on the cell's line
    std::string read;    // in the grid after a read
  };
  const Row rows[] = {
      {std::string("a\r\nb\0c\t", 7), "a\t\bb\x01" "c\t", std::string("a\r\nb\0c\r", 7)},
      {"x\ny", "x\by", "x\ny"},
      // Without a line feed nothing tells a read to turn characters back.
      {"Temps\rChauffe", "Temps\tChauffe", "Temps\tChauffe"},
      {std::string("tab\tnul\0", 8), std::string("tab\tnul\0", 8), std::string("tab\tnul\0", 8)},
  };
  for (const Row& r : rows) {
    GridSection s;
    s.columns = s.rows = 1;
    s.cells = {{0, 0, r.text}};
    const std::string bytes = EncodeGridFileUtf16Le(s);
    EXPECT_EQ(bytes, "\xFF\xFE" + Utf16Of("1,1\r\n0,0," + r.stored + "\r\n")) << Dump(s);
    const GridSection back = DecodeGridFile(bytes);
    ASSERT_EQ(back.cells.size(), 1u) << Dump(s);
    EXPECT_EQ(back.cells[0].text, r.read) << Dump(s);
  }
}

TEST(GridTextStream, SectionsEndAtTheFirstLineNotTheirOwn) {
  GridSection second;
  second.columns = 5;
  second.rows = 513;
  second.cells = {{1, 1, "0x0000"}};
  const std::string first_bytes = EncodeGridSectionUtf16Le(Materials());
  // A "cw" line with bad numbers still belongs to the section.
  const std::string bad_width = Utf16Of("cw x,1\r\n");
  const std::string stream = first_bytes + bad_width + EncodeGridSectionUtf16Le(second) + Utf16Of("tail\r\n");

  size_t offset = 0;
  GridSection got;
  ASSERT_TRUE(DecodeGridSectionUtf16Le(stream, &offset, &got));
  EXPECT_EQ(offset, first_bytes.size() + bad_width.size());  // at the next count line
  GridSection expected = Materials();
  expected.cells.pop_back();  // the empty cell was not written
  expected.cells[1].text = "Hauteur\tamor\xC3\xA7" "age";  // a CR alone reads back as its stand-in
  EXPECT_EQ(Dump(got), Dump(expected));

  ASSERT_TRUE(DecodeGridSectionUtf16Le(stream, &offset, &got));
  EXPECT_EQ(Dump(got), Dump(second));
  EXPECT_EQ(stream.substr(offset), Utf16Of("tail\r\n"));

  // "tail" is no count line; nor is anything at the end.
  const size_t at_tail = offset;
  EXPECT_FALSE(DecodeGridSectionUtf16Le(stream, &offset, &got));
  EXPECT_EQ(offset, at_tail);
  offset = stream.size();
  EXPECT_FALSE(DecodeGridSectionUtf16Le(stream, &offset, &got));
  offset = stream.size() + 10;
  EXPECT_FALSE(DecodeGridSectionUtf16Le(stream, &offset, &got));

  // The last section of a file may end without a line end.
  offset = 0;
  ASSERT_TRUE(DecodeGridSectionUtf16Le(Utf16Of("2,3\r\n1,2,end"), &offset, &got));
  EXPECT_EQ(Dump(got), "2x3 | | 1,2:end");
}

TEST(GridTextStream, FileEncodingFromItsByteOrderMarkAndAnyLineEnd) {
  const std::string latin1 = "14,99\r\ncw 1,80\r\n1,1,Inox \xE9paisseur\r\n2,1,1,5\r\n";
  const std::string expected = "14x99 | w1=80 | 1,1:Inox \xC3\xA9paisseur 2,1:1,5";
  auto with_line_end = [](std::string text, const std::string& end) {
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += end.size()) text.replace(p, 2, end);
    return text;
  };
  auto utf8_of = [](const std::string& l1) {
    std::string out;
    for (char c : l1) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    return out;
  };
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string text = with_line_end(latin1, end);
    struct Row {
      const char* encoding;
      std::string bytes;
    };
    const Row rows[] = {
        {"UTF-16 LE", "\xFF\xFE" + Utf16Of(text)},
        {"UTF-16 BE", "\xFE\xFF" + Utf16Of(text, true)},
        {"UTF-8", "\xEF\xBB\xBF" + utf8_of(text)},
        {"ANSI", text},
    };
    for (const Row& r : rows) EXPECT_EQ(Dump(DecodeGridFile(r.bytes)), expected) << r.encoding << " " << int(end[1]);
  }
  // CP1252 bytes beyond Latin-1 and invalid UTF-8 after a UTF-8 mark.
  EXPECT_EQ(Dump(DecodeGridFile("1,1\r\n0,0,\x80")), "1x1 | | 0,0:\xE2\x82\xAC");
  EXPECT_EQ(Dump(DecodeGridFile("\xEF\xBB\xBF" "1,1\n0,0,\xFF")), "1x1 | | 0,0:\xEF\xBF\xBD");
}

TEST(GridTextStream, FileLinesThatAreNotNumbersAreSkipped) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"bad count line, the rest still read", "14;99\r\n1,1,a\r\n", "0x0 | | 1,1:a"},
      {"count line with more than two numbers", "14,99,1\r\n", "0x0 | |"},
      {"signed and blank numbers", "-1,2\r\n-1,2,x\r\n1, 2,x\r\n+1,2,x\r\ncw -1,5\r\n", "0x0 | |"},
      {"numbers beyond int", "1,1\r\n99999999999,1,x\r\ncw 1,99999999999\r\n", "1x1 | |"},
      {"width column from the fourth character", "1,1\r\ncwX5,10\r\ncw3,4\r\ncw\r\n", "1x1 | w5=10 |"},
      {"no second comma, empty lines, text with commas",
       "2,2\r\n\r\n1,1\r\n\r\n0,1,,a,b,\r\n1,0,\r\n", "2x2 | | 0,1:,a,b, 1,0:"},
      {"empty file", "", "0x0 | |"},
  };
  for (const Row& r : rows) EXPECT_EQ(Dump(DecodeGridFile(r.text)), r.expected) << r.name;
}

}  // namespace
}  // namespace crvn::forms
