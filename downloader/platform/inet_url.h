// Cracking a URL into the parts the HTTP transport connects with, and
// building the wire URL back from those parts. Only http and https are
// known; the transport never hands a caller's text to the network library
// unchecked.
#pragma once

#include <cstdint>
#include <string>

namespace dl::platform {

// The longest URL, host or path accepted, in bytes.
constexpr size_t kInetMaxUrlLength = 2083;

enum class InetScheme { kHttp, kHttps };

struct InetUrlParts {
  InetScheme scheme = InetScheme::kHttp;
  std::string host;     // without brackets for an IPv6 literal
  uint16_t port = 0;    // the scheme's default when the URL names none
  std::string path;     // begins with '/'; the query is kept, a fragment dropped
};

// Splits "scheme://[user[:password]@]host[:port][/path][?query][#fragment]".
// The scheme is compared without regard to case. Fails (last error
// kInetUnrecognizedScheme, kInetInvalidUrl or kInetInsufficientBuffer) for
// any other scheme, an empty or malformed host, a port outside 1-65535,
// control characters or blanks anywhere, or a part longer than
// kInetMaxUrlLength. User information is dropped, never sent.
bool crack_url(const std::string& url, InetUrlParts* parts);

// "http://host:port/path" from the parts; an IPv6 host gets its brackets
// back and bytes 0x80-0xFF of the path are percent-escaped.
std::string build_url(InetScheme scheme, const std::string& host, uint16_t port,
                      const std::string& path);

uint16_t default_port(InetScheme scheme);

}  // namespace dl::platform
