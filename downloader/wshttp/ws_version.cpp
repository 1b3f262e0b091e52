// Reading of dotted version texts.
#include "wshttp/ws_version.h"

#include <cctype>

namespace {
// Reads one "%d" at text[pos]: optional blanks, an optional sign, then at
// least one digit. Advances pos past it; false when nothing matches.
bool ReadNumber(const WsString& text, size_t& pos, int32_t& value) {
  size_t i = pos;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= INT64_C(0x80000000)) magnitude = magnitude * 10 + (text[i] - '0');
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) signedValue = INT32_MAX;
  if (signedValue < INT32_MIN) signedValue = INT32_MIN;
  value = static_cast<int32_t>(signedValue);
  pos = i;
  return true;
}
}  // namespace

WsVersion::WsVersion(const WsString& text) : numbers_{-1, -1, -1, -1} {
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return;
      ++pos;
    }
    if (!ReadNumber(text, pos, numbers_[i])) return;
  }
}
