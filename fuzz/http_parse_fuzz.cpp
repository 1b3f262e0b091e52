// Fuzz target for the HTTP parsers. The first byte picks the parser, the
// rest is its input. Besides memory faults it checks the parsers' own
// promises: a cracked URL rebuilt and cracked again gives the same parts;
// a header block never grows past its bound; parsed request headers carry
// no line breaks; a parsed Content-Range is ordered.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/http_headers.h"
#include "platform/inet_url.h"
#include "wshttp/ws_resume_rules.h"

using namespace dl::platform;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzz_url(const std::string& text) {
  InetUrlParts parts;
  if (!crack_url(text, &parts)) return;
  check(!parts.host.empty() && parts.port != 0 && !parts.path.empty() && parts.path[0] == '/');
  InetUrlParts again;
  std::string rebuilt = build_url(parts.scheme, parts.host, parts.port, parts.path);
  if (rebuilt.size() > kInetMaxUrlLength) return;
  check(crack_url(rebuilt, &again));
  check(again.scheme == parts.scheme && again.host == parts.host && again.port == parts.port);
}

void fuzz_header_block(const std::string& text) {
  HttpHeaderBlock block;
  size_t pos = 0;
  size_t total = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
    if (block.add_line(line)) total += line.size();
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  check(total <= HttpHeaderBlock::kMaxBytes);
  for (const auto& field : block.fields()) check(block.find(field.first) != nullptr);
  block.find("Content-Length");
}

void fuzz_request_headers(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (!parse_request_headers(text, &fields)) return;
  for (const auto& field : fields) {
    check(!field.first.empty());
    check(field.first.find_first_of("\r\n:") == std::string::npos);
    check(field.second.find_first_of("\r\n") == std::string::npos);
  }
}

void fuzz_content_range(const std::string& text) {
  ContentRange range;
  if (parse_content_range(text, &range)) {
    if (range.has_range) check(range.first <= range.last);
    if (range.has_range && range.has_complete) check(range.last < range.complete);
  }
  uint32_t code = 0;
  if (parse_status_line(text, &code)) check(code >= 100 && code <= 999);
  WsString value = text;
  for (uint32_t status : {200u, 206u, 416u}) {
    WsRangeAnswer answer = JudgeRangedAnswer(status, &value, true, text.size(), 100);
    if (answer.verdict == WsRangeVerdict::kComplete) check(answer.total == 100);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: fuzz_url(text); break;
    case 1: fuzz_header_block(text); break;
    case 2: fuzz_request_headers(text); break;
    default: fuzz_content_range(text); break;
  }
  return 0;
}
