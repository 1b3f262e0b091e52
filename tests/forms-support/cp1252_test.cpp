// Code-page conversions: every CP1252 byte survives a trip through UTF-8,
// what the code page cannot hold becomes '?', and UTF-16 handles surrogates.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "forms/support/cp1252.h"

namespace crvn::forms {
namespace {

TEST(Cp1252, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  // And through UTF-16 as the grid files carry it.
  EXPECT_EQ(Utf8ToCp1252(Utf16LeToUtf8(Utf8ToUtf16Le(utf8))), all);

  struct Row {
    const char* cp1252;
    const char* utf8;
  };
  const Row rows[] = {
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\xB0", "\xC2\xB0"},      // degree sign of the trace
      {"\xE9", "\xC3\xA9"},      {"\x9F", "\xC5\xB8"},
      {"\x81", "\xC2\x81"},      {"\x8D", "\xC2\x8D"},  {"\x8F", "\xC2\x8F"},
      {"\x90", "\xC2\x90"},      {"\x9D", "\xC2\x9D"},
      {"Intensit\xE9", "Intensit\xC3\xA9"},
  };
  for (const Row& r : rows) EXPECT_EQ(Cp1252ToUtf8(r.cp1252), r.utf8) << r.utf8;
}

TEST(Cp1252, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
  struct Row {
    std::string utf8;
    std::string cp1252;
  };
  const Row rows[] = {
      {"\xC4\x80", "?"},                   // U+0100
      {"\xC2\x80", "?"},                   // U+0080 has no byte (0x80 is the euro)
      {"\xE2\x82\xAC\xE2\x98\x83x", "\x80?x"},  // euro, snowman
      {"\xF0\x9F\x98\x80", "?"},           // outside the BMP
      {"\xFF", "?"},                       // no lead byte
      {"a\xE2\x82", "a??"},                // cut sequence: each byte
      {"\xC0\x80", "??"},                  // overlong NUL
      {"\xED\xA0\x80", "???"},             // encoded surrogate
      {"\xC3(", "?("},                     // missing continuation
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Row& r : rows) EXPECT_EQ(Utf8ToCp1252(r.utf8), r.cp1252);
}

// What a box printed on stderr shows: UTF-8 stays, the library's 8-bit
// texts become UTF-8, a text mixing both is read as 8-bit.
TEST(Cp1252, TextAsUtf8KeepsUtf8AndConvertsTheRest) {
  const std::pair<std::string, std::string> rows[] = {
      {"Num\xC3\xA9ro", "Num\xC3\xA9ro"},
      {"Num\xE9ro d'entr\xE9" "e", "Num\xC3\xA9ro d'entr\xC3\xA9" "e"},
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"", ""},
  };
  for (const auto& [text, utf8] : rows) EXPECT_EQ(TextAsUtf8(text), utf8) << utf8;
}

TEST(Utf16, SurrogatePairsAndUnpairedHalves) {
  const std::string grin_le("\x3D\xD8\x00\xDE", 4);  // U+1F600
  EXPECT_EQ(Utf16LeToUtf8(grin_le), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16Le("\xF0\x9F\x98\x80"), grin_le);
  EXPECT_EQ(Utf16BeToUtf8(std::string("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");

  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x3D\xD8" "A\0", 4)), fffd + "A");  // high half alone
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xDE", 2)), fffd);               // low half alone
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x3D\xD8", 2)), fffd);               // high half last
  EXPECT_EQ(Utf16LeToUtf8(std::string("A\0B", 3)), "A" + fffd);              // odd last byte
  EXPECT_EQ(Utf8ToUtf16Le("\xFF"), std::string("\xFD\xFF", 2));
  EXPECT_EQ(Utf16LeToUtf8(std::string("\0\0", 2)), std::string(1, '\0'));
}

}  // namespace
}  // namespace crvn::forms
