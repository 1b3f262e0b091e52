// The BASIC tokeniser and the styles of its token classes.
#include "forms/basic/basic_syntax.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "forms/basic/basic_language.h"

namespace crvn::forms::basic {

namespace {

// The blank is a symbol, so spaces are coloured as symbols; a tab is not listed and falls to
// plain.
constexpr char kSymbols[] = " ,;:.(){}[]=-*/^%<>#";

bool is_word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes at or above 0x80 count as word bytes, so a UTF-8 letter such as "é" keeps a word in one
  // piece instead of splitting it.
  return std::isalnum(u) || c == '_' || u >= 0x80;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_symbol(char c) { return c != '\0' && std::strchr(kSymbols, c) != nullptr; }

// The keywords, longest first, so that "outall(" wins over "outall".
const std::vector<std::string_view>& keywords_longest_first() {
  static const std::vector<std::string_view> k = [] {
    std::vector<std::string_view> v = BasicKeywords();
    // stable_sort keeps the alphabetical order among equal lengths, so "outall(" (7) is tried
    // before "outall" (6), and the first match found is the longest that fits.
    std::stable_sort(v.begin(), v.end(), [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return v;
  }();
  return k;
}

size_t keyword_at(std::string_view line, size_t i) {
  for (std::string_view k : keywords_longest_first()) {
    if (line.size() - i < k.size()) continue;
    bool same = true;
    for (size_t j = 0; j < k.size() && same; ++j)
      same = std::tolower(static_cast<unsigned char>(line[i + j])) == k[j];
    if (!same) continue;
    const size_t end = i + k.size();
    // A keyword ending in a word byte must end where the word ends, so "doit" is not "do"; a
    // keyword ending in "(" matches even before letters, so "in(x" gives 3.
    if (is_word_char(k.back()) && end < line.size() && is_word_char(line[end])) continue;
    return k.size();
  }
  return 0;
}

size_t number_at(std::string_view line, size_t i) {
  size_t j = i;
  // Hex needs a hex digit after "0x": "0x1F" gives 4, while "0xg" gives 1, and the caller then
  // sees 'x' and makes the whole run plain.
  if (line[j] == '0' && j + 2 < line.size() && (line[j + 1] == 'x' || line[j + 1] == 'X') && is_hex_digit(line[j + 2])) {
    j += 2;
    while (j < line.size() && is_hex_digit(line[j])) ++j;
    return j - i;
  }
  while (j < line.size() && is_digit(line[j])) ++j;
  // A fraction needs a digit after the point: "3.14" gives 4, but "3." gives 1 and the point
  // becomes a symbol.
  if (j + 1 < line.size() && line[j] == '.' && is_digit(line[j + 1])) {
    ++j;
    while (j < line.size() && is_digit(line[j])) ++j;
  }
  return j - i;
}

}  // namespace

TokenisedLine TokeniseBasicLine(std::string_view line, bool in_block_comment) {
  TokenisedLine out;
  auto add = [&out](size_t start, size_t length, TokenClass kind) {
    // Empty runs are dropped, and only plain runs merge, so "{ x }" gives two comment tokens, "{"
    // and " x }".
    if (length == 0) return;
    // Neighbouring plain bytes make one run.
    if (kind == TokenClass::kPlain && !out.tokens.empty() && out.tokens.back().kind == kind &&
        out.tokens.back().start + out.tokens.back().length == start) {
      out.tokens.back().length += length;
      return;
    }
    out.tokens.push_back({start, length, kind});
  };
  size_t i = 0;
  bool in_block = in_block_comment;
  while (i < line.size()) {
    const char c = line[i];
    const bool word_start = i == 0 || !is_word_char(line[i - 1]);
    if (in_block) {
      const size_t close = line.find('}', i);
      const size_t end = close == std::string_view::npos ? line.size() : close + 1;
      // With no "}", the comment runs to the line's end and stays open for the next line; "a } b"
      // started inside a comment gives the comment "a }" and goes on with " b".
      in_block = close == std::string_view::npos;
      add(i, end - i, TokenClass::kComment);
      i = end;
    } else if (c == '\'') {
      add(i, line.size() - i, TokenClass::kComment);
      i = line.size();
    } else if (c == '{') {
      in_block = true;
      add(i, 1, TokenClass::kComment);
      ++i;
    } else if (c == '"') {
      // An unclosed quote runs to the line's end but, unlike "{", does not carry over to the next
      // line; a quote cannot be escaped inside one.
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? line.size() : close + 1;
      add(i, end - i, TokenClass::kString);
      i = end;
    } else if (word_start && is_digit(c)) {
      const size_t n = number_at(line, i);
      if (i + n < line.size() && is_word_char(line[i + n])) {
        // digits that run into letters ("2nd") are a plain word
        size_t j = i;
        while (j < line.size() && is_word_char(line[j])) ++j;
        add(i, j - i, TokenClass::kPlain);
        i = j;
      } else {
        add(i, n, TokenClass::kNumber);
        i += n;
      }
    } else if (word_start && is_word_char(c)) {
      const size_t k = keyword_at(line, i);
      if (k > 0) {
        add(i, k, TokenClass::kKeyword);
        i += k;
      } else {
        size_t j = i;
        while (j < line.size() && is_word_char(line[j])) ++j;
        add(i, j - i, TokenClass::kPlain);
        i = j;
      }
    } else if (is_symbol(c)) {
      add(i, 1, TokenClass::kSymbol);
      ++i;
    } else {
      add(i, 1, TokenClass::kPlain);
      ++i;
    }
  }
  out.in_block_comment = in_block;
  return out;
}

TokenStyle StyleOf(TokenClass kind) {
  switch (kind) {
    // The fields are colour, bold, italic, font family and point size; only keywords get their own
    // family and size.
    case TokenClass::kComment: return {0x000080, false, true, nullptr, 0};             // navy italic
    case TokenClass::kNumber: return {0xFF00FF, true, false, nullptr, 0};              // fuchsia bold
    case TokenClass::kKeyword: return {0x008000, false, false, "Courier New", 8};      // green
    case TokenClass::kString: return {0x0000FF, false, false, nullptr, 0};             // blue
    case TokenClass::kSymbol: return {0x008080, false, false, nullptr, 0};             // teal
    case TokenClass::kPlain: break;
  }
  // Plain text, and any value outside the listed cases, comes out black in the editor's own font.
  return {0x000000, false, false, nullptr, 0};
}

}  // namespace crvn::forms::basic
