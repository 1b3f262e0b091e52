// The byte-size formatter of the size text.
#include "app/byte_size_text.h"

namespace downloader {

std::string FormatByteSize(uint64_t bytes, Language language) {
  if (bytes < 1024) {
    return std::to_string(bytes) + " " + LoadResourceString(kStrUnitBytes, language);
  }
  int unit = 0;  // 0 KB, 1 MB, ... 5 EB
  while (unit < 5 && bytes >= (uint64_t{1} << (10 * (unit + 2)))) ++unit;
  const unsigned shift = 10u * static_cast<unsigned>(unit + 1);
  const uint64_t whole = bytes >> shift;
  const uint64_t remainder = bytes & ((uint64_t{1} << shift) - 1);
  // Hundredths of the unit, truncated; the product needs more than 64 bits
  // for the larger units.
  __extension__ typedef unsigned __int128 Wide;
  const uint64_t hundredths = static_cast<uint64_t>((static_cast<Wide>(remainder) * 100) >> shift);
  std::string text = std::to_string(whole);
  const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
  if (decimals > 0) {
    std::string digits = std::to_string(hundredths);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    text += LoadResourceString(kStrDecimalSeparator, language) + digits.substr(0, decimals);
  }
  return text + " " + LoadResourceString(kStrUnitKilo + unit, language);
}

std::string FormatByteSize(uint64_t bytes) { return FormatByteSize(bytes, CurrentLanguage()); }

}  // namespace downloader
