// How console bytes become text, shared by the console drain and the
// listing that "Load RAM" collects: 0 and carriage return are ignored, line
// feed ends a line, 0x20 to 0x7E are shown as themselves, every other byte
// is dropped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crvn::forms::basic {

enum class ConsoleByte { kIgnored, kLineFeed, kPrintable };

inline ConsoleByte ClassifyConsoleByte(uint8_t b) {
  if (b == 10) return ConsoleByte::kLineFeed;
  if (b >= 0x20 && b <= 0x7E) return ConsoleByte::kPrintable;
  return ConsoleByte::kIgnored;
}

// The lines the bytes make, starting from one empty line: a line feed
// starts a new line, so text after the last line feed is the last line and
// a final line feed leaves an empty last line.
std::vector<std::string> ConsoleBytesToLines(const std::vector<uint8_t>& bytes);

}  // namespace crvn::forms::basic
