// Fuzz target for the HTTP parsers. The first byte picks the parser, the
// rest is its input. Besides memory faults it checks the parsers' own
// promises: a cracked URL rebuilt and cracked again gives the same parts;
// a header block never grows past its bound, and refuses a line only when
// it would cross it; parsed request headers carry no line breaks; a parsed
// Content-Range is ordered; a validator kept for a resume is one that may
// be sent back. The run's max_len lies above the header bound, and one
// mode repeats a line until the bound is reached, so the bound is fuzzed.
#include <algorithm>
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

// Near the bound: filler lines leave a slack of up to 4 KiB (the first two
// bytes), then the next line of the input is repeated until the block
// refuses it. Every line that fitted whole was taken, the refused one would
// have crossed the bound, and the block never holds more than the bound.
void fuzz_header_bound(const std::string& text) {
  if (text.size() < 3) return;
  const size_t slack = (static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8) % 4096;
  const std::string rest = text.substr(2);
  const size_t end = rest.find('\n');
  const std::string line = end == std::string::npos ? rest : rest.substr(0, end + 1);
  // A line refused on its own (Content-Length numbers that differ) is
  // malformed, whatever the bound: only the others test the bound.
  if (!HttpHeaderBlock().add_line(line)) return;
  HttpHeaderBlock block;
  // Filler lines without a colon: counted against the bound, not kept.
  size_t total = 0;
  const size_t fill = HttpHeaderBlock::kMaxBytes - slack;
  while (total < fill) {
    const size_t n = std::min<size_t>(4096, fill - total);
    std::string filler(n, 'a');
    filler.back() = '\n';
    check(block.add_line(filler));
    total += n;
  }
  while (block.add_line(line)) {
    total += line.size();
    check(total <= HttpHeaderBlock::kMaxBytes);
    if (line.empty()) break;
  }
  if (!line.empty()) check(total + line.size() > HttpHeaderBlock::kMaxBytes);
  const std::string tail = end == std::string::npos ? std::string() : rest.substr(end + 1);
  if (block.add_line(tail)) total += tail.size();
  check(total <= HttpHeaderBlock::kMaxBytes);
  block.find("Content-Range");
}

// Splits text at the first zero byte into an ETag and a Last-Modified
// value (absent when empty).
void fuzz_resume_validators(const std::string& text) {
  const size_t zero = text.find('\0');
  const WsString etag = text.substr(0, zero);
  const WsString modified = zero == std::string::npos ? WsString() : WsString(text.substr(zero + 1));
  const WsString* e = etag.empty() ? nullptr : &etag;
  const WsString* m = modified.empty() ? nullptr : &modified;
  const WsString kept = SelectValidator(e, m);
  // The kept validator is one of the two, never a weak tag, and may be sent.
  if (!kept.empty()) {
    check(IsSendableValidator(kept));
    check((e && kept == etag && etag.compare(0, 2, "W/") != 0) || (m && kept == modified));
  }
  // Sendable: 1 to 512 bytes, none of them a control character.
  for (const WsString* v : {e, m}) {
    if (!v) continue;
    bool plain = !v->empty() && v->size() <= 512;
    for (unsigned char c : *v) plain = plain && c >= 0x20 && c != 0x7F;
    check(IsSendableValidator(*v) == plain);
  }
  // A strong tag that may be sent is always the one kept.
  if (e && IsSendableValidator(etag) && etag.compare(0, 2, "W/") != 0) check(kept == etag);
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
  auto judge = [&value](uint32_t status, bool length_present, uint64_t length, uint64_t held, uint64_t announced) {
    WsRangedAnswerFacts facts;
    facts.status = status;
    facts.contentRange = &value;
    facts.lengthPresent = length_present;
    facts.length = length;
    facts.held = held;
    facts.announced = announced;
    return JudgeRangedAnswer(facts);
  };
  for (uint32_t status : {200u, 206u, 416u}) {
    WsRangeAnswer answer = judge(status, true, text.size(), 100, 100);
    if (answer.verdict == WsRangeVerdict::kComplete) check(answer.total == 100);
    if (answer.verdict == WsRangeVerdict::kResume) check(answer.end > 100 && answer.end - 100 == text.size());
  }
  // A 206 that starts at the bytes held continues them up to its range's
  // end; a 416 that names the held length as complete, as announced before,
  // says the file is whole.
  if (parse_content_range(text, &range)) {
    if (range.has_range) {
      WsRangeAnswer answer = judge(206, false, 0, range.first, 0);
      check(answer.verdict == WsRangeVerdict::kResume && answer.end == range.last + 1);
      if (range.has_complete) check(answer.total == range.complete);
    } else if (range.has_complete && range.complete > 0) {  // an announced 0 is "not known"
      WsRangeAnswer answer = judge(416, false, 0, range.complete, range.complete);
      check(answer.verdict == WsRangeVerdict::kComplete && answer.total == range.complete);
      check(judge(416, false, 0, range.complete, 0).verdict != WsRangeVerdict::kComplete);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: fuzz_url(text); break;
    case 1: fuzz_header_block(text); break;
    case 2: fuzz_request_headers(text); break;
    case 3: fuzz_content_range(text); break;
    case 4: fuzz_header_bound(text); break;
    default: fuzz_resume_validators(text); break;
  }
  return 0;
}
