// Byte-size texts with a unit and two or three significant digits.
#include "platform/byte_size.h"

#include <cinttypes>
#include <cstdio>

namespace dl::platform {

std::string format_byte_size(uint64_t bytes) {
  char text[64];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
    return text;
  }
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Hundredths of the chosen unit, computed exactly and truncated.
  unsigned __int128 divisor = 1024;
  size_t unit = 0;
  while (unit + 1 < sizeof kUnits / sizeof kUnits[0] &&
         static_cast<unsigned __int128>(bytes) >= divisor * 1000) {
    divisor *= 1024;
    ++unit;
  }
  const uint64_t hundredths = static_cast<uint64_t>(static_cast<unsigned __int128>(bytes) * 100 / divisor);
  const uint64_t whole = hundredths / 100;
  const uint64_t fraction = hundredths % 100;
  if (whole >= 100) {
    std::snprintf(text, sizeof text, "%" PRIu64 " %s", whole, kUnits[unit]);
  } else if (whole >= 10) {
    std::snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " %s", whole, fraction / 10, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 ".%02" PRIu64 " %s", whole, fraction, kUnits[unit]);
  }
  return text;
}

}  // namespace dl::platform
