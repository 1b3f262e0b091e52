// The editor's clean-ups.
#include "forms/basic/editor_cleanups.h"

#include <algorithm>

namespace crvn::forms::basic {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void DeleteLineNumbers(std::vector<std::string>& lines) {
  for (std::string& line : lines) {
    size_t p = line.find_first_not_of(' ');
    // Empty and all-blank lines give npos and stay as they are.
    if (p == std::string::npos || !is_digit(line[p])) continue;
    while (p < line.size() && is_digit(line[p])) ++p;
    // Whatever character follows the digits is dropped, not only a blank: "10X" becomes "".
    if (p < line.size()) ++p;  // normally the blank after the number
    line.erase(0, p);
  }
}

void DeleteAllComments(std::vector<std::string>& lines) {
  for (std::string& line : lines) {
    // Only the first apostrophe counts, so "a 'b' c" becomes "a ".
    const size_t quote = line.find('\'');
    if (quote != std::string::npos) line.erase(quote);
  }
}

void DeleteTabulation(std::vector<std::string>& lines) {
  // An all-blank line gives npos, and the min turns that into the line's length, so "   " becomes
  // "".
  for (std::string& line : lines) line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
}

}  // namespace crvn::forms::basic
