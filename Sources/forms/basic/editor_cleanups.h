// The editor's context-menu clean-ups, over its lines (UTF-8). Each leaves
// empty lines alone.
#pragma once
#include <string>
#include <vector>

namespace crvn::forms::basic {

// "Delete Line number": a line whose first non-blank character is a digit
// loses its leading blanks, the run of digits and the one character after
// it ("  120 GOTO 10" -> "GOTO 10", "7" -> ""). Other lines stay.
void DeleteLineNumbers(std::vector<std::string>& lines);
// "Delete all comments": the first apostrophe and everything after it go,
// also an apostrophe inside a quoted text.
void DeleteAllComments(std::vector<std::string>& lines);
// "Delete Tabulation": leading blanks go; a line of blanks becomes empty.
void DeleteTabulation(std::vector<std::string>& lines);

}  // namespace crvn::forms::basic
