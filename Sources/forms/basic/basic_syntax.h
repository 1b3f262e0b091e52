// The BASIC tokeniser behind the editor's colouring: splits one line into
// classed runs (comments, numbers, keywords, quoted texts, symbols, plain
// text) and carries an open "{ ... }" block comment from line to line, so a
// view can colour line by line. The styles of the classes are values here.
//
// Rules, first match wins at each position: inside a block comment, the text
// up to and including "}"; "'" opens a comment to the line's end; "{" opens
// a block comment; '"' opens a quoted text up to the next '"'; at the start
// of a word, "0x" and hexadecimal digits or decimal digits (with one
// fraction) make a number, and a keyword (the longest that fits, without
// regard to case, ending at a word's end unless it ends in "(") makes a
// keyword; any other word is plain; each of " ,;:.(){}[]=-*/^%<>#" is a
// symbol.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms::basic {

enum class TokenClass { kPlain, kComment, kNumber, kKeyword, kString, kSymbol };

struct Token {
  size_t start;   // byte offset in the line
  size_t length;  // bytes
  TokenClass kind;
  bool operator==(const Token& o) const { return start == o.start && length == o.length && kind == o.kind; }
};

struct TokenisedLine {
  std::vector<Token> tokens;     // in order, covering the whole line
  bool in_block_comment = false; // a "{" comment is still open at the line's end
};

// Tokenises one line; in_block_comment says whether the line starts inside
// a "{" comment left open by the lines above.
TokenisedLine TokeniseBasicLine(std::string_view line, bool in_block_comment);

struct TokenStyle {
  uint32_t rgb;        // text colour 0xRRGGBB
  bool bold;
  bool italic;
  const char* family;  // nullptr: the editor's font
  int point_size;      // 0: the editor's size
};
TokenStyle StyleOf(TokenClass kind);

}  // namespace crvn::forms::basic
