// Script numbers to 32-bit integers, and the dialogs' lenient text reading.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "script/script_number.h"

namespace crvn::script {
namespace {

// The rows pin rounding to nearest with ties to even on both signs (2.5 and -2.5 give 2 and -2,
// while -2.6 gives -3). Values outside int32 are taken modulo 2^32 as two's complement, so
// 4294967296+5 gives 5 and -4294967297 gives -1. NaN and both infinities give 0.
TEST(ScriptNumberToInt32, RoundsHalvesToEvenAndWrapsOutOfRangeValues) {
  struct Row {
    double in;
    int32_t out;
  } rows[] = {
      {0.0, 0},
      {0.4, 0},
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {-2.6, -3},
      {2147483647.0, 2147483647},
      {2147483647.5, INT32_MIN},  // rounds to 2^31, which wraps
      {4294967295.0, -1},         // 0xFFFFFFFF keeps all its bits
      {4294967296.0 + 5.0, 5},
      {-2147483648.0, INT32_MIN},
      {-4294967297.0, -1},
      {1e20, static_cast<int32_t>(static_cast<uint32_t>(1661992960u))},  // 1e20 mod 2^32
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ScriptNumberToInt32(r.in), r.out) << r.in;
}

// The rows expect a comma or a point as decimal mark, ';' to end the number, blanks trimmed, and
// empty or comment-only text read as 0. nan, inf, overflow such as 1e999, a second mark and blanks
// inside the number are refused.
TEST(LenientStrToFloat, AcceptsBothSeparatorsCommentsAndBlanks) {
  struct Row {
    const char* in;
    bool ok;
    double out;
  } rows[] = {
      {"3.5", true, 3.5},       {"3,5", true, 3.5},      {"  3,5 ", true, 3.5}, {"3.5 ; comment", true, 3.5},
      {"", true, 0.0},          {"; all comment", true, 0.0}, {" \t\r\n", true, 0.0}, {"-12", true, -12.0},
      {"+1e2", true, 100.0},    {"1.", true, 1.0},       {".5", true, 0.5},     {"abc", false, 0},
      {"1.2.3", false, 0},      {"1,2,3", false, 0},     {"1e", false, 0},      {"nan", false, 0},
      {"inf", false, 0},        {"1e999", false, 0},     {"12 34", false, 0},   {"-", false, 0},
  };
  for (const Row& r : rows) {
    const auto v = LenientStrToFloat(r.in);
    EXPECT_EQ(v.has_value(), r.ok) << r.in;
    // The value is compared only when both agree on success, so an empty optional is never
    // dereferenced; a success mismatch is already reported above.
    if (v && r.ok) {
      EXPECT_DOUBLE_EQ(*v, r.out) << r.in;
    }
  }
}

}  // namespace
}  // namespace crvn::script
