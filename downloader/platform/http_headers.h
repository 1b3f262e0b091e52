// Parsing of HTTP header text for the transport: the response's status line
// and header lines as they arrive, the caller's request header lines, and
// the Content-Range value that a resume is judged by. Header text is
// outside input: every parser bounds its work by the text it is given and
// reports malformed text as a failure, never by reading past it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"

namespace dl::platform {

// Reads the code of "HTTP/x.y NNN reason". False when the line is not a
// status line.
bool parse_status_line(const std::string& line, uint32_t* code);

// The header lines of one response, in arrival order.
class HttpHeaderBlock {
 public:
  // The most bytes of header text one response may carry.
  static constexpr size_t kMaxBytes = 256 * 1024;

  void clear();
  // Adds one raw line ("Name: value" with or without its CR LF). A line that
  // begins with a blank or tab continues the previous value. Returns false
  // when the block would exceed kMaxBytes or when Content-Length is not
  // wholly decimal digits or its values differ (RFC 9110, 8.6: the answer is
  // malformed); repeats of the same length are kept once, as one number.
  // Other malformed lines are dropped.
  bool add_line(const std::string& line);
  // The value of the first header of that name (compared without regard to
  // case), trimmed; null when absent.
  const std::string* find(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  bool add_content_length(const std::string& name, const std::string& value);

  std::vector<std::pair<std::string, std::string>> fields_;
  size_t bytes_ = 0;
};

// Splits request header text (one or more "Name:value" lines separated by
// CR LF or LF; a final line break optional) into trimmed names and values.
// False for an empty text, a name that is not an HTTP token, or a value
// holding a control character other than the tab: such text could smuggle
// a header or a request into the stream.
bool parse_request_headers(const std::string& text,
                           std::vector<std::pair<std::string, std::string>>* fields);

// A Content-Range value: "bytes first-last/complete" or "bytes */complete";
// complete may be "*" (unknown).
struct ContentRange {
  bool has_range = false;   // false for the "*/complete" form
  uint64_t first = 0;
  uint64_t last = 0;
  bool has_complete = false;
  uint64_t complete = 0;
};
// False for anything else, for last < first, and for a range that does not
// lie inside a known complete length.
bool parse_content_range(const std::string& value, ContentRange* out);

// Decimal digits only, no sign, within 64 bits.
bool parse_decimal_u64(const std::string& text, uint64_t* out);

}  // namespace dl::platform
