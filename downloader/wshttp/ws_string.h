// WsString: the download program's string type. A plain byte string (8-bit
// characters, no encoding of its own) with a virtual destructor so that it can
// be held and deleted through a base pointer; texts, paths and URLs are all
// WsString. The two operations of its own are ASCII-only case helpers.
#pragma once

#include <cstddef>
#include <string>

class WsString : public std::string {
 public:
  WsString() = default;
  // A null text is taken as the empty text rather than crashing.
  WsString(const char* text);  // NOLINT(google-explicit-constructor)
  WsString(const char* data, size_type count);
  WsString(const std::string& text);  // NOLINT(google-explicit-constructor)
  WsString(std::string&& text) noexcept;  // NOLINT(google-explicit-constructor)
  WsString(const WsString&) = default;
  WsString(WsString&&) noexcept = default;
  WsString& operator=(const WsString&) = default;
  WsString& operator=(WsString&&) noexcept = default;
  virtual ~WsString();

  // Upper-cases in place byte by byte: 'a'..'z' become 'A'..'Z'; every other
  // byte (0x80..0xFF included) stays.
  void MakeUpper();

  // Position of the first match of needle at or after start, both compared
  // as upper-cased by MakeUpper (on copies); npos when there is none.
  size_type FindNoCase(const WsString& needle, size_type start = 0) const;
};
