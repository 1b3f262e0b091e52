// The download program's string type and its two case helpers.
#include "wshttp/ws_string.h"

#include <utility>

namespace {
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

// A std::string cannot be built from a null pointer, so null is turned into "" first.
WsString::WsString(const char* text) : std::string(text != nullptr ? text : "") {}

WsString::WsString(const char* data, size_type count)
    : std::string(data != nullptr ? std::string(data, count) : std::string()) {}

WsString::WsString(const std::string& text) : std::string(text) {}

WsString::WsString(std::string&& text) noexcept : std::string(std::move(text)) {}

WsString::~WsString() = default;

void WsString::MakeUpper() {
  for (char& c : *this) c = UpperAscii(c);
}

WsString::size_type WsString::FindNoCase(const WsString& needle, size_type start) const {
  // Both texts are upper-cased as copies, so *this is unchanged: "Abc".FindNoCase("bC") gives 1.
  WsString haystack(*this);
  WsString upperNeedle(needle);
  haystack.MakeUpper();
  upperNeedle.MakeUpper();
  return haystack.find(upperNeedle, start);
}
