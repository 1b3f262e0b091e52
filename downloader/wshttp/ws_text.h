// Text comparison and number parsing and formatting of the HTTP library and
// its logs. None of these throws or logs; each reports failure through its
// result.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

// Compares a and b without regard to ASCII letter case. count 0 compares the
// whole texts; otherwise at most their first count bytes.
bool EqualsNoCase(const WsString& a, const WsString& b, unsigned count = 0);

// 10 for decimal digits only (leading zeros included), 16 for "0x"/"0X"
// followed by hexadecimal digits ("0x" alone included), 0 for anything else
// (the empty text, signs, blanks, hexadecimal letters without the prefix).
int32_t GetNumberBase(const WsString& text);

// Sets out to fallback (sign-extended) first. Returns false when
// GetNumberBase gives 0; otherwise converts the text in that base (a value
// beyond 64 bits gives UINT64_MAX) and returns true.
bool ParseUInt64(const WsString& text, uint64_t& out, int32_t fallback);

// Formats value: width 32 takes its low 32 bits, width 64 all of them; the
// decimal forms read it as signed, the hexadecimal forms are "0x" and
// upper-case digits without leading zeros. Any other width fails: out is
// left as it was and the result is false.
bool FormatNumber(int64_t value, WsString& out, bool hex, int width);
// FormatNumber of value sign-extended, width 32.
bool FormatInt32(int32_t value, WsString& out, bool hex);

// Convenience forms that return the text (the formatting cannot fail for
// these widths).
WsString FormatDecimal32(int32_t value);
WsString FormatHex32(int32_t value);
WsString FormatDecimal64(int64_t value);
