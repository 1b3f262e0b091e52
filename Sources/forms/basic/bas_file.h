// BASIC program files (*.bas): plain text in CP1252, one program line per
// text line, carriage return and line feed after each. Reading accepts any
// line end (CR LF, LF or CR), turns each tab into four blanks and gives
// UTF-8 lines; writing strips trailing blanks from every line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms::basic {

constexpr int kEditorTabSize = 4;
// Files above this size are refused rather than read whole.
constexpr uint64_t kMaxBasFileSize = 16u << 20;

// The lines of a file's bytes.
std::vector<std::string> ParseBasText(std::string_view bytes);
// The bytes of a file holding the lines.
std::string FormatBasText(const std::vector<std::string>& lines);

struct BasFileResult {
  bool ok = false;
  std::string error;  // the message for the user when not ok
};

// Reads path into lines (unchanged on failure).
BasFileResult LoadBasFile(const std::string& path, std::vector<std::string>& lines);
// Writes the lines to path.
BasFileResult SaveBasFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace crvn::forms::basic
