// URL cracking and header parsing of the HTTP transport, as tables of
// input and expected result.
#include <gtest/gtest.h>

#include <vector>

#include "platform/http_headers.h"
#include "platform/inet_errors.h"
#include "platform/inet_url.h"

using namespace dl::platform;

namespace {

TEST(CrackUrl, SplitsHttpAndHttpsUrls) {
  struct Row {
    const char* url;
    InetScheme scheme;
    const char* host;
    uint16_t port;
    const char* path;
  } rows[] = {
      {"http://example.com", InetScheme::kHttp, "example.com", 80, "/"},
      {"HTTPS://Example.com/a/b?x=1&y=2", InetScheme::kHttps, "Example.com", 443, "/a/b?x=1&y=2"},
      {"https://h:8443/f.exe#frag", InetScheme::kHttps, "h", 8443, "/f.exe"},
      {"http://user:pw@h:81/p", InetScheme::kHttp, "h", 81, "/p"},
      {"http://h?q=https://x", InetScheme::kHttp, "h", 80, "/?q=https://x"},
      {"http://[::1]:8080/v6", InetScheme::kHttp, "::1", 8080, "/v6"},
      {"http://h:443/", InetScheme::kHttp, "h", 443, "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    InetUrlParts parts;
    ASSERT_TRUE(crack_url(row.url, &parts));
    EXPECT_EQ(row.scheme, parts.scheme);
    EXPECT_EQ(row.host, parts.host);
    EXPECT_EQ(row.port, parts.port);
    EXPECT_EQ(row.path, parts.path);
  }
}

// Each row is a URL crack_url must refuse and the error inet_last_error must then report. A
// missing or empty scheme, an empty host, a port of 0, 65536 or with non-digits, and a space, CR
// LF or control byte in host or path all give kInetInvalidUrl. A scheme other than http or https
// gives kInetUnrecognizedScheme, and a 2100-byte path gives kInetInsufficientBuffer instead.
TEST(CrackUrl, RefusesWhatIsNotAPlainHttpUrl) {
  struct Row {
    std::string url;
    uint32_t error;
  } rows[] = {
      {"", kInetInvalidUrl},
      {"example.com/file", kInetInvalidUrl},
      {"ftp://example.com/file", kInetUnrecognizedScheme},
      {"file:///etc/passwd", kInetUnrecognizedScheme},
      {"http://", kInetInvalidUrl},
      {"http://:80/", kInetInvalidUrl},
      {"http://h:0/", kInetInvalidUrl},
      {"http://h:65536/", kInetInvalidUrl},
      {"http://h:8x/", kInetInvalidUrl},
      {"http://h /", kInetInvalidUrl},
      {"http://h/a b", kInetInvalidUrl},
      {"http://h/a\r\nHost: evil", kInetInvalidUrl},
      {"http://h\x01/", kInetInvalidUrl},
      {"http://[::1/", kInetInvalidUrl},
      {"http://h/" + std::string(2100, 'a'), kInetInsufficientBuffer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    // The parts pointer is null: these rows check only the refusal and its error code.
    EXPECT_FALSE(crack_url(row.url, nullptr));
    EXPECT_EQ(row.error, inet_last_error());
  }
}

// build_url always writes the port, even the scheme's default, and turns an empty path into "/".
// It puts brackets back around an IPv6 host and percent-escapes bytes above 0x7F: the two UTF-8
// bytes C3 A9 become %C3%A9, while '?' stays as it is.
TEST(BuildUrl, PutsBackBracketsAndEscapesHighBytes) {
  EXPECT_EQ("http://h:80/a", build_url(InetScheme::kHttp, "h", 80, "/a"));
  EXPECT_EQ("https://[::1]:443/", build_url(InetScheme::kHttps, "::1", 443, ""));
  EXPECT_EQ("http://h:1/%C3%A9?x", build_url(InetScheme::kHttp, "h", 1, "/\xC3\xA9?x"));
}

// A status line needs an HTTP version, "HTTP/2" included, then a three-digit code of at least 100.
// The reason text is optional. 2000 and 20 fail on their length, 099 is below 100, and "ICY" is
// not HTTP.
TEST(StatusLine, ReadsTheCode) {
  struct Row {
    const char* line;
    bool ok;
    uint32_t code;
  } rows[] = {
      {"HTTP/1.1 200 OK\r\n", true, 200},     {"HTTP/1.0 404\r\n", true, 404},
      {"HTTP/2 206 \r\n", true, 206},         {"HTTP/1.1 2000 OK\r\n", false, 0},
      {"HTTP/1.1 20 OK\r\n", false, 0},       {"HTTP/1.1 abc\r\n", false, 0},
      {"ICY 200 OK\r\n", false, 0},           {"HTTP/1.1 099 x\r\n", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    uint32_t code = 0;
    EXPECT_EQ(row.ok, parse_status_line(row.line, &code));
    // The code is only compared for accepted lines.
    if (row.ok) {
      EXPECT_EQ(row.code, code);
    }
  }
}

// Values are trimmed of spaces and looked up in any case. A line starting with a tab continues the
// field before it, joined by one space. add_line still returns true for a line with no colon or
// with a space in its name, but stores nothing for it.
TEST(HeaderBlock, FindsTrimmedValuesAnyCaseAndJoinsContinuations) {
  HttpHeaderBlock block;
  EXPECT_TRUE(block.add_line("Content-Length:  42 \r\n"));
  EXPECT_TRUE(block.add_line("X-Long: first\r\n"));
  EXPECT_TRUE(block.add_line("\t second\r\n"));
  EXPECT_TRUE(block.add_line("no colon here\r\n"));
  EXPECT_TRUE(block.add_line("Bad Name: x\r\n"));
  EXPECT_TRUE(block.add_line("X-Long: again\r\n"));
  ASSERT_NE(nullptr, block.find("content-length"));
  EXPECT_EQ("42", *block.find("CONTENT-LENGTH"));
  EXPECT_EQ("first second", *block.find("X-Long"));
  EXPECT_EQ(nullptr, block.find("Bad Name"));
  // Three fields: Content-Length, X-Long with its continuation, and the second X-Long, kept apart
  // while find returns the first.
  EXPECT_EQ(3u, block.fields().size());
}

// Copies of Content-Length that differ, or one that is not wholly a
// number, make the answer malformed; copies that agree are one length.
TEST(HeaderBlock, ContentLengthCopiesMustAgree) {
  struct Row {
    std::vector<const char*> lines;
    bool ok;
    const char* length;  // the value found, when ok
  } rows[] = {
      {{"Content-Length: 42"}, true, "42"},
      {{"Content-Length: 42", "content-length: 42"}, true, "42"},
      {{"Content-Length: 42, 42"}, true, "42"},
      {{"Content-Length: 42", "Content-Length: 43"}, false, nullptr},
      {{"Content-Length: 42, 43"}, false, nullptr},
      {{"Content-Length: 42", "Content-Length: 42,43"}, false, nullptr},
      {{"Content-Length: 0042", "Content-Length: 42"}, true, "42"},
      {{"Content-Length: x"}, false, nullptr},  // not a number: no end of the body
      {{"Content-Length: 2097152x"}, false, nullptr},
      {{"Content-Length: 12abc"}, false, nullptr},
      {{"Content-Length: -5"}, false, nullptr},
      {{"Content-Length: +5"}, false, nullptr},
      {{"Content-Length:"}, false, nullptr},
      {{"Content-Length: 42", "Content-Length: 42x"}, false, nullptr},
      {{"Content-Length: 42", " 7"}, false, nullptr},  // continued: no longer one number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    HttpHeaderBlock block;
    bool ok = true;
    // add_line is called before the && so every line is still added after one fails; the row only
    // says whether some line failed.
    for (const char* line : row.lines) ok = block.add_line(std::string(line) + "\r\n") && ok;
    EXPECT_EQ(row.ok, ok);
    if (row.ok) {
      ASSERT_NE(nullptr, block.find("Content-Length"));
      EXPECT_EQ(row.length, *block.find("Content-Length"));
      // Agreeing copies become one field: "0042" then "42" leaves a single field whose value is
      // "42".
      EXPECT_EQ(1u, block.fields().size());
    }
  }
}

// Each line is 1005 bytes (3 + 1000 + CR LF) and is added until add_line refuses one. The count
// must be kMaxBytes / 1005 rounded down, so the line that would pass the bound is refused.
TEST(HeaderBlock, RefusesMoreThanItsBound) {
  HttpHeaderBlock block;
  std::string line = "X: " + std::string(1000, 'v') + "\r\n";
  size_t added = 0;
  while (block.add_line(line)) ++added;
  EXPECT_EQ(HttpHeaderBlock::kMaxBytes / line.size(), added);
}

// A text is accepted when it holds only name:value lines ending in CR LF, a bare LF, or nothing at
// the very end. Empty text, a blank line inside, a missing colon, a space in the name, and a lone
// CR or DEL in a value are all refused; count is the number of fields parsed.
TEST(RequestHeaders, AcceptsPlainLinesOnly) {
  struct Row {
    const char* text;
    bool ok;
    size_t count;
  } rows[] = {
      {"Range:bytes=5-\r\n", true, 1},
      {"Range: bytes=5-", true, 1},
      {"A: 1\r\nB: 2\r\n", true, 2},
      {"A: 1\nB: 2", true, 2},
      {"", false, 0},
      {"\r\n", false, 0},
      {"A: 1\r\n\r\nGET / HTTP/1.1", false, 0},
      {"No colon", false, 0},
      {"Bad Name: x", false, 0},
      {"A: x\ry", false, 0},
      {"A: x\x7fy", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::pair<std::string, std::string>> fields;
    EXPECT_EQ(row.ok, parse_request_headers(row.text, &fields));
    if (row.ok) {
      EXPECT_EQ(row.count, fields.size());
    }
  }
}

TEST(ContentRange, ReadsBothFormsAndRefusesNonsense) {
  struct Row {
    const char* value;
    bool ok;
    bool has_range;
    uint64_t first, last;
    bool has_complete;
    uint64_t complete;
  } rows[] = {
      {"bytes 100-199/200", true, true, 100, 199, true, 200},
      {"BYTES 0-0/1", true, true, 0, 0, true, 1},
      {"bytes 5-9/*", true, true, 5, 9, false, 0},
      {"bytes */1000", true, false, 0, 0, true, 1000},
      {"bytes 4294967296-4294967300/4294967301", true, true, 4294967296ull, 4294967300ull, true,
       4294967301ull},
      {"bytes */*", false, false, 0, 0, false, 0},
      {"bytes 9-5/10", false, false, 0, 0, false, 0},
      {"bytes 5-10/10", false, false, 0, 0, false, 0},
      {"bytes 5-/10", false, false, 0, 0, false, 0},
      {"bytes -5/10", false, false, 0, 0, false, 0},
      {"items 0-1/2", false, false, 0, 0, false, 0},
      {"bytes 0-1/99999999999999999999999", false, false, 0, 0, false, 0},
      {"", false, false, 0, 0, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    ContentRange range;
    ASSERT_EQ(row.ok, parse_content_range(row.value, &range));
    // A refused value leaves nothing to compare, so its row stops here.
    if (!row.ok) continue;
    EXPECT_EQ(row.has_range, range.has_range);
    EXPECT_EQ(row.first, range.first);
    EXPECT_EQ(row.last, range.last);
    EXPECT_EQ(row.has_complete, range.has_complete);
    EXPECT_EQ(row.complete, range.complete);
  }
}

}  // namespace
