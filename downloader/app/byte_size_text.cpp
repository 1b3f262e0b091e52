// Localised byte-size texts over the platform's formatter.
#include "app/byte_size_text.h"

#include "platform/byte_size.h"

namespace downloader {

std::string FormatByteSize(uint64_t bytes, Language language) {
  // The platform text is "<number> <unit>" with an English unit and ".".
  const std::string text = dl::platform::format_byte_size(bytes);
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return text;
  std::string number = text.substr(0, space);
  const std::string unit = text.substr(space + 1);
  const std::size_t point = number.find('.');
  if (point != std::string::npos) number.replace(point, 1, LoadResourceString(kStrDecimalSeparator, language));
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  for (int i = 0; i < 7; ++i) {
    if (unit == kUnits[i]) return number + " " + LoadResourceString(kStrUnitBytes + i, language);
  }
  return number + " " + unit;
}

std::string FormatByteSize(uint64_t bytes) { return FormatByteSize(bytes, CurrentLanguage()); }

}  // namespace downloader
