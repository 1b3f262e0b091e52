// Escaping of query names and values and the full URL a worker sends.
#include <gtest/gtest.h>

#include "wshttp/ws_url_parameters.h"

namespace {

// Pairs an input text with its expected escaped form.
struct EscapeRow {
  const char* text;
  const char* escaped;
};

// Only A–Z, a–z and 0–9 pass through unchanged; every other byte becomes %XX in uppercase hex,
// including '.', '-', '_' and '~', with one escape per byte above 0x7F.
TEST(UrlEscape, KeepsOnlyAsciiLettersAndDigits) {
  const EscapeRow rows[] = {
      {"", ""},
      {"0x1A", "0x1A"},
      {"AZaz09", "AZaz09"},
      {" ", "%20"},
      {".", "%2E"},
      {"-", "%2D"},
      {"_", "%5F"},
      {"~", "%7E"},
      {"+", "%2B"},
      {"&=?#%/", "%26%3D%3F%23%25%2F"},
      {"\xE9", "%E9"},
      {"\xFF\x80\x7F", "%FF%80%7F"},
      {"caf\xC3\xA9 1.0", "caf%C3%A9%201%2E0"},  // one escape per byte of a multibyte character
      {"\x01\n", "%01%0A"},
  };
  for (const EscapeRow& row : rows) EXPECT_EQ(WsUrlEscape(row.text), row.escaped) << row.text;
}

TEST(UrlEscape, EscapesEmbeddedZeroBytes) {
  // The length-3 constructor keeps the zero byte that a C string would end at.
  EXPECT_EQ(WsUrlEscape(WsString("a\0b", 3)), "a%00b");
}

TEST(RequestUrl, ParametersJoinAfterQuestionMarkAndAmpersand) {
  WsString parameters;
  WsAppendUrlParameter(parameters, "dest", "downloaderreport");
  WsAppendUrlParameter(parameters, "status", "success");
  // Each append starts with '&', so the first parameter does as well.
  EXPECT_EQ(parameters, "&dest=downloaderreport&status=success");
  // The builder adds '?' before the leading '&', which gives "?&".
  EXPECT_EQ(WsBuildRequestUrl("http://host/cgi-bin/redirect.cgi", parameters),
            "http://host/cgi-bin/redirect.cgi?&dest=downloaderreport&status=success");
}

TEST(RequestUrl, NoParametersLeavesTheUrlUnchanged) {
  EXPECT_EQ(WsBuildRequestUrl("http://host/file?x=1", ""), "http://host/file?x=1");
}

TEST(RequestUrl, NamesAndValuesAreBothEscaped) {
  WsString parameters;
  WsAppendUrlParameter(parameters, "file name", "a&b=c");
  // An empty name and an empty value still add "&=".
  WsAppendUrlParameter(parameters, "", "");
  EXPECT_EQ(parameters, "&file%20name=a%26b%3Dc&=");
}

}  // namespace
