// Scenario knobs of the HTTP test server.
#include "http_test_scenario.h"

#include <sstream>
#include <stdexcept>

namespace http_test {

// The byte depends only on its offset, so any block of a generated payload can be rebuilt and
// checked on its own. For example, offset 0 gives 0, offset 1 gives 131, offset 2 gives 262 & 0xFF
// = 6, and offset 512 gives 67072 + 7 = 67079, whose low byte is 7.
unsigned char pattern_byte(uint64_t offset) {
  // Not periodic in any small power of two, so a misplaced block shows.
  return static_cast<unsigned char>((offset * 131 + (offset >> 9) * 7 + (offset >> 17)) & 0xFF);
}

// Produces exactly the bytes payload() serves for a pattern scenario of this size, so a test can
// compare a whole download in one step.
std::string pattern_payload(uint64_t size) {
  std::string bytes(size, '\0');
  for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(pattern_byte(i));
  return bytes;
}

std::string Scenario::payload(uint64_t offset, size_t count) const {
  // For a literal body, an offset at or past the end yields an empty string, and substr shortens a
  // count that runs past the end.
  if (pattern_size == 0) return offset >= body.size() ? std::string() : body.substr(offset, count);
  if (offset >= pattern_size) return std::string();
  // The count is clamped to the bytes left. With pattern_size 1000, offset 990 and count 64, 10
  // bytes come back. An empty result tells the server's body loop to stop.
  if (count > pattern_size - offset) count = static_cast<size_t>(pattern_size - offset);
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(pattern_byte(offset + i));
  return bytes;
}

Scenario Scenario::parse(const std::string& knobs) {
  Scenario s;
  std::istringstream in(knobs);
  std::string knob;
  // Knobs are split on whitespace, so no value can contain a blank. Later knobs overwrite earlier
  // ones, except header=, which adds to the list. A bare flag given a value, such as "chunked=no",
  // still sets the flag.
  while (in >> knob) {
    size_t eq = knob.find('=');
    std::string key = knob.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : knob.substr(eq + 1);
    // std::stoll throws std::invalid_argument or std::out_of_range for a bad number. A numeric
    // knob with no value, such as "status", throws as well.
    auto number = [&] { return std::stoll(value); };
    if (key == "status") s.status = static_cast<int>(number());
    else if (key == "body") s.body = value;
    else if (key == "size") s.pattern_size = static_cast<uint64_t>(number());
    else if (key == "type") s.content_type = value;
    else if (key == "noranges") s.ranges = false;
    else if (key == "nolength") s.no_length = true;
    else if (key == "chunked") s.chunked = true;
    else if (key == "truncate") s.truncate_at = number();
    else if (key == "drop") s.drop_at = number();
    else if (key == "stall") s.stall_at = number();
    else if (key == "stallheaders") s.stall_headers = true;
    else if (key == "abrupt") s.tls_abrupt_close = true;
    else if (key == "throttle") s.throttle_bps = static_cast<uint64_t>(number());
    else if (key == "location") s.location = value;
    else if (key == "etag") s.etag = value;
    else if (key == "lastmodified") s.last_modified = value;
    else if (key == "overlong") s.overlong_range = true;
    else if (key == "range416") s.range_not_satisfiable = number();
    else if (key == "header") {
      // The value is split at its first colon and nothing is trimmed, so "header=X-A:1" adds
      // ("X-A", "1").
      size_t colon = value.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("header knob needs Name:value");
      s.headers.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    } else {
      throw std::invalid_argument("unknown scenario knob: " + key);
    }
  }
  return s;
}

}  // namespace http_test
