// Text comparison and number parsing and formatting of the HTTP library.
#include "wshttp/ws_text.h"

#include <cinttypes>
#include <cstdio>

#include "platform/ascii_case.h"

namespace {
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  // Only reached for hex letters, which GetNumberBase has already let through: 'f' becomes 'F',
  // and 'F' - 'A' + 10 = 15.
  return UpperAscii(c) - 'A' + 10;
}
}  // namespace

bool EqualsNoCase(const WsString& a, const WsString& b, unsigned count) {
  // Zero means the whole texts are compared; otherwise only the first count bytes of each, or
  // fewer when a text is shorter.
  const size_t limit = count == 0 ? WsString::npos : count;
  return dl::platform::equals_no_case(std::string_view(a).substr(0, limit), std::string_view(b).substr(0, limit));
}

// Gives 16 for "0x1F" and 10 for "42" or "007". Gives 0 for empty text, a sign, "1F" (a hex letter
// without the prefix) or "10x" (an x not after a leading zero).
int32_t GetNumberBase(const WsString& text) {
  if (text.empty()) return 0;
  int32_t base = 10;
  bool zeroSeen = false;
  bool digitSeen = false;
  for (const char c : text) {
    if (IsHexLetter(c)) {
      if (base != 16) return 0;
      digitSeen = true;
    } else if (c == 'X' || c == 'x') {
      if (!zeroSeen || base == 16 || digitSeen) return 0;
      base = 16;
    } else {
      if (!IsDecimalDigit(c)) return 0;
      // Only a '0' in the first position counts as the leading zero that an 'x' may follow.
      if (c == '0' && !zeroSeen && !digitSeen && base != 16) {
        zeroSeen = true;
      } else {
        digitSeen = true;
      }
    }
  }
  return base;
}

bool ParseUInt64(const WsString& text, uint64_t& out, int32_t fallback) {
  // The fallback is stored first, sign-extended, so a failed parse leaves it in out: a fallback of
  // -1 becomes UINT64_MAX.
  out = static_cast<uint64_t>(static_cast<int64_t>(fallback));
  const int32_t base = GetNumberBase(text);
  if (base == 0) return false;
  size_t i = 0;
  // "0x" on its own passes GetNumberBase, so the loop runs zero times and the result is 0.
  if (base == 16) i = text.find_first_of("xX") + 1;  // present: GetNumberBase checked it
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const uint64_t digit = static_cast<uint64_t>(DigitValue(text[i]));
    // An overflow clamps instead of wrapping: "18446744073709551616" (2^64) yields UINT64_MAX, and
    // the call still returns true.
    if (value > (UINT64_MAX - digit) / static_cast<uint64_t>(base)) {
      value = UINT64_MAX;
      break;
    }
    value = value * static_cast<uint64_t>(base) + digit;
  }
  out = value;
  return true;
}

bool FormatNumber(int64_t value, WsString& out, bool hex, int width) {
  char text[260];
  int n = -1;
  if (width == 32) {
    // Width 32 keeps the low 32 bits, and decimal reads them as signed: 0xFFFFFFFF prints as "-1"
    // in decimal but as "0xFFFFFFFF" in hex.
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(value));
    n = hex ? std::snprintf(text, sizeof text, "0x%" PRIX32, low)
            : std::snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(low));
  } else if (width == 64) {
    n = hex ? std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<uint64_t>(value))
            : std::snprintf(text, sizeof text, "%" PRId64, value);
  }
  // Any width other than 32 or 64 leaves n at -1, so the call returns false and out is unchanged.
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return false;
  out = WsString(text, static_cast<size_t>(n));
  return true;
}

bool FormatInt32(int32_t value, WsString& out, bool hex) {
  return FormatNumber(static_cast<int64_t>(value), out, hex, 32);
}

WsString FormatDecimal32(int32_t value) {
  WsString text;
  // The result is not checked; if formatting fails, the empty text is returned.
  FormatInt32(value, text, false);
  return text;
}

WsString FormatHex32(int32_t value) {
  WsString text;
  FormatInt32(value, text, true);
  return text;
}

WsString FormatDecimal64(int64_t value) {
  WsString text;
  FormatNumber(value, text, false, 64);
  return text;
}
