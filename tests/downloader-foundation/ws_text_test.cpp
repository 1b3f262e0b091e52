// Tables for the string type's case helpers and the number helpers: bases,
// 64-bit parsing, the FormatNumber forms, case-insensitive comparison and
// dotted versions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wshttp/ws_string.h"
#include "wshttp/ws_text.h"
#include "wshttp/ws_version.h"

namespace {

// A null pointer gives an empty string, and building from a std::string keeps every byte by
// length, so the embedded zero in "a\0b" still counts and size is 3.
TEST(WsStringTest, ConstructsFromTextsAndBytes) {
  EXPECT_EQ(WsString(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(WsString("abc"), "abc");
  EXPECT_EQ(WsString(std::string("a\0b", 3)).size(), 3u);
  // Assigning to a std::string pointer compiles only because WsString derives from std::string;
  // the delete casts back to WsString so the object is destroyed through its own type.
  std::string* base = new WsString("kept");
  delete static_cast<WsString*>(base);
  WsString a("one");
  WsString b("two");
  a = b;
  EXPECT_EQ(a, "two");
}

TEST(WsStringTest, MakeUpperChangesAsciiLettersOnly) {
  // The neighbours of the letter ranges ('@' before 'A', '`' before 'a', '{' after 'z') and the
  // high bytes must come out unchanged: only 'a' to 'z' are raised.
  WsString text(std::string("az AZ 09 \xE9\xFF\x80 {}`@", 18));
  text.MakeUpper();
  EXPECT_EQ(text, std::string("AZ AZ 09 \xE9\xFF\x80 {}`@", 18));
}

// Each row searches from start, which is the first index tried, so "xabcx" finds "ABC" at 1 from 0
// or 1 but not from 2. An empty needle matches at the start, and a start past the end gives npos.
TEST(WsStringTest, FindNoCaseTable) {
  struct Row {
    const char* haystack;
    const char* needle;
    size_t start;
    size_t expected;
  };
  const std::vector<Row> rows = {
      {"xabcx", "ABC", 0, 1},
      {"xabcx", "ABC", 1, 1},
      {"xabcx", "ABC", 2, WsString::npos},
      {"get HTTPS://host", "https://", 0, 4},
      {"http://h/?u=https://x", "https://", 0, 12},
      {"abc", "", 0, 0},
      {"", "a", 0, WsString::npos},
      {"abc", "abcd", 0, WsString::npos},
      {"abc", "a", 99, WsString::npos},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WsString(row.haystack).FindNoCase(row.needle, row.start), row.expected)
        << row.haystack << " / " << row.needle << " from " << row.start;
  }
  // npos is the all-ones size_t, the same value std::string uses for "not found".
  EXPECT_EQ(WsString::npos, static_cast<size_t>(-1));
}

// A count of 0 compares whole strings, and a count n compares at most n characters. So "abc" and
// "abd" match for 2, while "ab" and "abc" differ for 3 because the shorter text ends first. A
// count above both lengths acts like a whole comparison.
TEST(WsTextTest, EqualsNoCaseTable) {
  struct Row {
    const char* a;
    const char* b;
    unsigned count;
    bool equal;
  };
  const std::vector<Row> rows = {
      {"Content-Length", "content-length", 0, true},
      {"abc", "abd", 0, false},
      {"abc", "ab", 0, false},
      {"abc", "abd", 2, true},
      {"ab", "abc", 3, false},
      {"abc", "ABC", 10, true},
      {"", "", 0, true},
      {"\xE9", "\xC9", 0, false},  // only ASCII letters fold
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EqualsNoCase(row.a, row.b, row.count), row.equal)
        << row.a << " / " << row.b << " count " << row.count;
  }
}

// 10 means every character is a decimal digit; leading zeros such as "007" stay decimal. 16 means
// an 0x or 0X prefix followed only by hex digits, even none, as in "0x". Anything else gives 0,
// including signs, blanks, an empty text or a second prefix.
TEST(WsTextTest, GetNumberBaseTable) {
  struct Row {
    const char* text;
    int32_t base;
  };
  const std::vector<Row> rows = {
      {"12345", 10}, {"007", 10},   {"0", 10},   {"0x1F", 16}, {"0X1f", 16}, {"0x", 16},
      {"1F", 0},     {"00x1", 0},   {"x1", 0},   {"-5", 0},    {"+5", 0},    {"", 0},
      {" 1", 0},     {"1 ", 0},     {"0x0x1", 0}, {"0xx", 0},  {"1x", 0},    {"0xG", 0},
      {"12a", 0},    {"0x1fFa", 16},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetNumberBase(row.text), row.base) << '"' << row.text << '"';
  }
}

// On success the parsed value is written and true returned. On failure the int32 fallback is
// stored after widening, so -1 becomes UINT64_MAX. A value too large, decimal or hex, is clamped
// to UINT64_MAX and still reports true.
TEST(WsTextTest, ParseUInt64Table) {
  struct Row {
    const char* text;
    int32_t fallback;
    bool ok;
    uint64_t value;
  };
  const std::vector<Row> rows = {
      {"0x10", 7, true, 16},
      {"abc", 7, false, 7},
      {"abc", -1, false, UINT64_MAX},  // the fallback is sign-extended
      {"", 3, false, 3},
      {"0x", 3, true, 0},
      {"18446744073709551615", 0, true, UINT64_MAX},
      {"18446744073709551616", 0, true, UINT64_MAX},
      {"99999999999999999999999", 0, true, UINT64_MAX},
      {"0xFFFFFFFFFFFFFFFF", 0, true, UINT64_MAX},
      {"0x10000000000000000", 0, true, UINT64_MAX},
      {"4294967296", 0, true, UINT64_C(4294967296)},
      {"007", 0, true, 7},
      {"0x7fffffffffffffff", 0, true, UINT64_C(0x7fffffffffffffff)},
  };
  for (const Row& row : rows) {
    // Preset to a value no row expects, so each row proves that out is always written.
    uint64_t out = 12345;
    EXPECT_EQ(ParseUInt64(row.text, out, row.fallback), row.ok) << row.text;
    EXPECT_EQ(out, row.value) << row.text;
  }
}

// Width 32 keeps the low 32 bits before formatting: 4294967296 (2^32) prints "0", and 0x80000000
// read as signed prints -2147483648. Hex adds "0x", uses upper case and no leading zeros, so -1 is
// eight Fs at width 32 and sixteen at width 64.
TEST(WsTextTest, FormatNumberTable) {
  struct Row {
    int64_t value;
    bool hex;
    int width;
    const char* text;
  };
  const std::vector<Row> rows = {
      {-1, false, 32, "-1"},
      {-1, true, 32, "0xFFFFFFFF"},
      {INT64_C(4294967296), false, 64, "4294967296"},
      {INT64_C(4294967296), false, 32, "0"},
      {INT64_C(4294967296), true, 64, "0x100000000"},
      {0, true, 32, "0x0"},
      {0, false, 64, "0"},
      {0x2F00, true, 32, "0x2F00"},
      {static_cast<int64_t>(UINT64_C(0x80002001)), true, 32, "0x80002001"},
      {INT64_C(0x80000000), false, 32, "-2147483648"},
      {INT64_MIN, false, 64, "-9223372036854775808"},
      {-1, true, 64, "0xFFFFFFFFFFFFFFFF"},
      {1324, false, 32, "1324"},
  };
  for (const Row& row : rows) {
    // Starts with other text so the row shows the result replaces it rather than appending.
    WsString out("unchanged");
    EXPECT_TRUE(FormatNumber(row.value, out, row.hex, row.width));
    EXPECT_EQ(out, row.text) << row.value << " hex " << row.hex << " width " << row.width;
  }
}

// Only widths 32 and 64 are accepted; 16 returns false and the output keeps its earlier text.
TEST(WsTextTest, FormatNumberWithAnUnknownWidthFailsAndKeepsTheText) {
  WsString out("unchanged");
  EXPECT_FALSE(FormatNumber(5, out, false, 16));
  EXPECT_EQ(out, "unchanged");
}

// FormatInt32 gives the same forms as FormatNumber at width 32, and the shortcuts return the text
// itself; 0x00800000 loses its leading zeros to become "0x800000".
TEST(WsTextTest, FormatInt32FormsAndShortcuts) {
  WsString out;
  ASSERT_TRUE(FormatInt32(-1, out, false));
  EXPECT_EQ(out, "-1");
  ASSERT_TRUE(FormatInt32(-1, out, true));
  EXPECT_EQ(out, "0xFFFFFFFF");
  EXPECT_EQ(FormatDecimal32(407), "407");
  EXPECT_EQ(FormatHex32(0x00800000), "0x800000");
  EXPECT_EQ(FormatDecimal64(INT64_C(5000000000)), "5000000000");
}

// Parts are read in order, and the first part that does not parse leaves itself and every later
// part at -1. So "7.x.1" and "8..1" lose the 1. Text after four parts is ignored, a sign is
// accepted, and an overlarge part is clamped to INT32_MAX.
TEST(WsVersionTest, Table) {
  struct Row {
    const char* text;
    int32_t major, minor, build, revision;
  };
  const std::vector<Row> rows = {
      {"8.0.1.2", 8, 0, 1, 2},
      {"11", 11, -1, -1, -1},
      {"abc", -1, -1, -1, -1},
      {"", -1, -1, -1, -1},
      {"9.11.19041.1566", 9, 11, 19041, 1566},
      {"7.x.1", 7, -1, -1, -1},
      {"6.0.2900.2180 extra", 6, 0, 2900, 2180},
      {"-3.+4", -3, 4, -1, -1},
      {" 8. 1", 8, 1, -1, -1},  // like "%d", blanks before a number are skipped
      {"8..1", 8, -1, -1, -1},
      {"99999999999.1", INT32_MAX, 1, -1, -1},
  };
  for (const Row& row : rows) {
    const WsVersion version(row.text);
    EXPECT_EQ(version.GetMajor(), row.major) << row.text;
    EXPECT_EQ(version.GetMinor(), row.minor) << row.text;
    EXPECT_EQ(version.GetBuild(), row.build) << row.text;
    EXPECT_EQ(version.GetRevision(), row.revision) << row.text;
  }
}

}  // namespace
