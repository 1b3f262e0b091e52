// What the HTTP test server answers on one path, and the faults it injects.
// A scenario is set in C++ or from a tiny text of blank-separated knobs,
// "key=value" or a bare flag, e.g. "status=503", "size=1000000 drop=4096",
// "body=hello type=text/plain", "chunked truncate=10", "stall=0".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace http_test {

struct Scenario {
  int status = 200;                  // answer status; 200 bodies honour Range with 206
  std::string body;                  // the payload, unless pattern_size is set
  uint64_t pattern_size = 0;         // > 0: a generated payload of this many bytes
  std::string content_type = "application/octet-stream";  // empty: no Content-Type
  bool ranges = true;                // false (or ignore_range): a Range gets the whole 200 body
  bool no_length = false;            // no Content-Length; the body ends when the server closes
  bool chunked = false;              // Transfer-Encoding: chunked
  int64_t truncate_at = -1;          // announce the whole body, send this many bytes, close
  int64_t drop_at = -1;              // after this many body bytes, reset the connection (RST)
  int64_t stall_at = -1;             // after this many body bytes, send nothing more (until stop)
  bool stall_headers = false;        // read the request, never answer
  bool tls_abrupt_close = false;     // on https, close without TLS close-notify
  uint64_t throttle_bps = 0;         // > 0: send at about this many bytes per second
  std::string location;              // Location header
  std::string etag;                  // ETag; If-Range must match it (or last_modified)
  std::string last_modified;         // Last-Modified
  std::vector<std::pair<std::string, std::string>> headers;  // extra answer headers
  // Lies about ranges: a 206 whose body is the whole payload from byte 0
  // under the right Content-Range (Content-Length the whole size, none with
  // nolength); and a 416 "bytes */N" for every ranged request, whatever
  // its If-Range (>= 0).
  bool overlong_range = false;
  int64_t range_not_satisfiable = -1;

  // Parses the knobs: status= body= size= type= (type= alone: none) noranges
  // nolength chunked truncate= drop= stall= stallheaders abrupt throttle=
  // location= etag= lastmodified= header=Name:value (a second
  // Content-Length too) overlong range416=N. Throws
  // std::invalid_argument on an unknown knob.
  static Scenario parse(const std::string& knobs);

  uint64_t size() const { return pattern_size > 0 ? pattern_size : body.size(); }
  // count bytes of the payload from offset.
  std::string payload(uint64_t offset, size_t count) const;
};

// The generated payload's byte at offset (the same for every scenario).
unsigned char pattern_byte(uint64_t offset);
// The whole generated payload of a size, for comparing with a download.
std::string pattern_payload(uint64_t size);

}  // namespace http_test
