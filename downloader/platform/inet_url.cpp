// URL cracking and building for the HTTP transport.
#include "platform/inet_url.h"

#include <cctype>

#include "platform/inet_errors.h"

namespace dl::platform {

namespace {

// Records the error as the calling thread's last error and returns false, so a failing check can
// be written as `return fail(...)` in one step.
bool fail(uint32_t error) {
  set_inet_last_error(error);
  return false;
}

// Only the text is lowered, so the prefix must already be lowercase. A text shorter than the
// prefix fails.
bool starts_with_no_case(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// '%' lets percent-escaped bytes through. '@', '/', ':' and any byte of 0x80 or above make the
// host invalid.
bool is_host_char(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}

bool is_ipv6_char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

// Parses the host and optional port of the authority (user information
// already removed).
bool crack_authority(const std::string& authority, InetScheme scheme, InetUrlParts* out) {
  std::string host;
  std::string port_text;
  bool has_port = false;
  // close == 1 is the empty literal "[]". The stored host keeps no brackets.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos || close == 1) return fail(kInetInvalidUrl);
    host = authority.substr(1, close - 1);
    for (unsigned char c : host)
      if (!is_ipv6_char(c)) return fail(kInetInvalidUrl);
    std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      // After ']' only ":port" may follow, so "[::1]x" fails.
      if (rest[0] != ':') return fail(kInetInvalidUrl);
      has_port = true;
      port_text = rest.substr(1);
    }
  } else {
    // The first colon ends the host. An unbracketed IPv6 literal like "::1" leaves an empty host
    // and fails.
    size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      has_port = true;
      port_text = authority.substr(colon + 1);
    }
    for (unsigned char c : host)
      if (!is_host_char(c)) return fail(kInetInvalidUrl);
  }
  if (host.empty()) return fail(kInetInvalidUrl);
  uint32_t port = default_port(scheme);
  if (has_port) {
    // At most five digits keeps the sum below 100000, so the uint32_t cannot overflow. "host:"
    // fails here, and "65536" passes this check but fails the range check below.
    if (port_text.empty() || port_text.size() > 5) return fail(kInetInvalidUrl);
    port = 0;
    for (unsigned char c : port_text) {
      if (!std::isdigit(c)) return fail(kInetInvalidUrl);
      port = port * 10 + (c - '0');
    }
    if (port == 0 || port > 65535) return fail(kInetInvalidUrl);
  }
  if (out) {
    out->host = host;
    out->port = static_cast<uint16_t>(port);
  }
  return true;
}

}  // namespace

uint16_t default_port(InetScheme scheme) { return scheme == InetScheme::kHttps ? 443 : 80; }

bool crack_url(const std::string& url, InetUrlParts* parts) {
  // Too long a URL fails with kInetInsufficientBuffer rather than kInetInvalidUrl.
  if (url.size() > kInetMaxUrlLength) return fail(kInetInsufficientBuffer);
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return fail(kInetInvalidUrl);

  InetScheme scheme;
  size_t pos;
  if (starts_with_no_case(url, "https://")) {
    scheme = InetScheme::kHttps;
    pos = 8;
  } else if (starts_with_no_case(url, "http://")) {
    scheme = InetScheme::kHttp;
    pos = 7;
  } else {
    return fail(url.find("://") == std::string::npos ? kInetInvalidUrl : kInetUnrecognizedScheme);
  }

  size_t end = url.find_first_of("/?#", pos);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(pos, end - pos);
  // The last '@' ends the user information, so "a:b@c@host" leaves "host" and a password's colon
  // never reaches the port parse.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);

  InetUrlParts cracked;
  cracked.scheme = scheme;
  if (!crack_authority(authority, scheme, &cracked)) return false;

  std::string path = url.substr(end);
  size_t hash = path.find('#');
  if (hash != std::string::npos) path.erase(hash);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  if (path.size() > kInetMaxUrlLength) return fail(kInetInsufficientBuffer);
  cracked.path = path;

  // With a null parts the URL is only checked. Success clears the last error to kInetOk.
  if (parts) *parts = std::move(cracked);
  set_inet_last_error(kInetOk);
  return true;
}

std::string build_url(InetScheme scheme, const std::string& host, uint16_t port,
                      const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = scheme == InetScheme::kHttps ? "https://" : "http://";
  if (host.find(':') != std::string::npos)
    url += "[" + host + "]";
  else
    url += host;
  url += ":" + std::to_string(port);
  if (path.empty() || path[0] != '/') url += '/';
  for (unsigned char c : path) {
    // Only high bytes are escaped, e.g. 0xC3 becomes "%C3". ASCII, '%' included, is copied as it
    // is, so escapes already present are not doubled.
    if (c >= 0x80) {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    } else {
      url += static_cast<char>(c);
    }
  }
  return url;
}

}  // namespace dl::platform
