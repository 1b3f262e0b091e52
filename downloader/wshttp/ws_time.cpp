// Local date and time texts for the log time stamps.
#include "wshttp/ws_time.h"

namespace {
// Converts when to local calendar parts with the reentrant localtime_r, then formats them into a
// 32-byte buffer; either step failing gives an empty text.
WsString FormatLocal(std::time_t when, const char* format) {
  std::tm parts{};
  if (localtime_r(&when, &parts) == nullptr) return WsString();
  char text[32];
  // strftime returns 0 when the result and its terminator do not fit, but the eight-character
  // forms used here fit.
  const size_t n = std::strftime(text, sizeof text, format, &parts);
  return n == 0 ? WsString() : WsString(text, n);
}
}  // namespace

WsString FormatLocalTime(std::time_t when) { return FormatLocal(when, "%H:%M:%S"); }

WsString FormatLocalDate(std::time_t when) { return FormatLocal(when, "%m/%d/%y"); }

WsString GetTimeString() { return FormatLocalTime(std::time(nullptr)); }

WsString GetDateString() { return FormatLocalDate(std::time(nullptr)); }
