// "Write RAM": the constant pre-processor over a copy of the editor's lines
// and the one message that replaces the board's RAM program with them.
//
// A definition is a line holding "const " at its start (after blanks) or
// after a blank or tab, outside a comment, then a name, "=" and a value:
//   const MAX = -5
// The line is removed and the name, as a whole word, is replaced by the
// value at every use in every line ("y = MAX + MAX" -> "y = -5 + -5";
// "MAXIMUM" is left alone). Lines are UTF-8.
#pragma once
#include <string>
#include <vector>

namespace crvn::forms::basic {

// Definitions may use each other, so replacements can make the program grow
// without end (each value holding its name twice doubles it). The processed
// copy may hold at most this many bytes; a board's program is far smaller.
constexpr size_t kMaxProcessedProgramBytes = size_t{1} << 20;

struct PreprocessResult {
  bool ok = true;
  std::vector<std::string> lines;  // the processed copy (when ok)
  std::string bad_line;            // the definition without a value (when not ok and not too_large)
  bool too_large = false;          // the copy outgrew kMaxProcessedProgramBytes (not ok)
};

PreprocessResult PreprocessConstants(std::vector<std::string> lines);

// 0x03 "new" 0x0A, then "<i+1> <line>" 0x0A for each line i that is not
// empty (an empty line sends nothing; its number is skipped), then 0x0A.
// Lines go out in CP1252, '?' for a character it cannot hold.
std::string BuildProgramMessage(const std::vector<std::string>& lines);

}  // namespace crvn::forms::basic
