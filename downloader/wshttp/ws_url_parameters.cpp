// Escaping and joining of a request's query parameters.
#include "wshttp/ws_url_parameters.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsKeptByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

WsString WsUrlEscape(const WsString& text) {
  WsString escaped;
  // Reserves the worst case, with every byte escaped to three characters.
  escaped.reserve(text.size() * 3);
  for (const char byte : text) {
    // Taking the byte as unsigned keeps bytes 0x80..0xFF from going negative, so c >> 4 stays
    // within 0..15 as a table index.
    const auto c = static_cast<unsigned char>(byte);
    if (IsKeptByte(c)) {
      escaped.push_back(byte);
    } else {
      escaped.push_back('%');
      // The high nibble, then the low one, picks an upper-case digit: a blank (0x20) gives "%20"
      // and 0xE9 gives "%E9".
      escaped.push_back(kHexDigits[c >> 4]);
      escaped.push_back(kHexDigits[c & 0x0F]);
    }
  }
  return escaped;
}

void WsAppendUrlParameter(WsString& parameters, const WsString& name, const WsString& value) {
  parameters += "&";
  parameters += WsUrlEscape(name);
  parameters += "=";
  parameters += WsUrlEscape(value);
}

WsString WsBuildRequestUrl(const WsString& url, const WsString& parameters) {
  if (parameters.empty()) return url;
  WsString full = url;
  full += "?";
  full += parameters;
  return full;
}
