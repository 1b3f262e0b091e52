// Formatting of the program's resource texts. The formats come from the
// string tables and use only "%s", "%i" and "%%"; arguments are typed, so a
// translation whose placeholders differ from the English one cannot read
// the wrong argument. Results are cut to 1023 bytes (the texts'
// 1024-byte buffers), never inside a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace downloader {

// One argument of a format: a text or a number.
struct FormatArg {
  FormatArg(const std::string& text) : is_text(true), text(text) {}  // NOLINT: implicit by design
  FormatArg(const char* text) : is_text(true), text(text) {}         // NOLINT
  FormatArg(int64_t value) : is_text(false), number(value) {}         // NOLINT
  FormatArg(int value) : is_text(false), number(value) {}             // NOLINT
  FormatArg(unsigned value) : is_text(false), number(value) {}        // NOLINT
  bool is_text;
  std::string text;
  int64_t number = 0;
};

// Largest text of a formatted result, in bytes.
constexpr std::size_t kFormatLimit = 1023;

// Replaces each "%s" or "%i" by the next argument in order ("%i" of a text
// argument and "%s" of a number use the argument as it is), "%%" by "%".
// Missing arguments give empty text; any other "%" sequence stays as it is.
std::string FormatText(const std::string& format, const std::vector<FormatArg>& args);

// Loads resource id and formats it.
std::string FormatResource(int id, const std::vector<FormatArg>& args);

// The longest prefix of text that holds at most max_bytes bytes and does
// not end inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t max_bytes);

}  // namespace downloader
