// Number texts of the windows: what reads as a number and what raises, the
// tolerance comparison at its bounds, and formatting under both separators.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "forms/support/lenient_number.h"
#include "user_locale.h"

namespace crvn::forms {
namespace {

// Runs a test under each pinned separator and restores the locale's after.
class SeparatorGuard {
 public:
  explicit SeparatorGuard(char sep) { SetDecimalSeparatorForTesting(sep); }
  ~SeparatorGuard() { SetDecimalSeparatorForTesting(0); }
};

TEST(LenientStrToFloat, ReadsEitherSeparatorUnderEitherLocale) {
  struct Row {
    const char* text;
    double value;
  };
  const Row rows[] = {
      {"3.5", 3.5},         {"3,5", 3.5},          {"  3,5\t", 3.5},     {"3.5 ; half", 3.5},
      {"3,5;", 3.5},        {"", 0.0},             {"   ", 0.0},         {";3.5", 0.0},
      {"\x01-2.25\x7f", -2.25}, {"+7", 7.0},       {".5", 0.5},          {"5.", 5.0},
      {"1e3", 1000.0},      {"1,5E-2", 0.015},     {"-1.5e+2", -150.0},  {"0", 0.0},
      {"1e-400", 0.0},      {"0.000000000000000000001e-400", 0.0},
      {"1797693134862315e293", 1.797693134862315e308},
  };
  for (char sep : {'.', ','}) {
    SeparatorGuard guard(sep);
    for (const Row& r : rows) {
      EXPECT_DOUBLE_EQ(LenientStrToFloat(r.text), r.value) << "'" << r.text << "' with " << sep;
    }
  }
}

TEST(LenientStrToFloat, RaisesForWhatIsNoFiniteNumber) {
  const char* bad[] = {
      "abc", "3.5x", "1.2.3", "1,234.5", "- 3", "+-3", "1e", "1e+", "e5", ".", ",", "+",
      "3 5", "0x1A", "$1A", "inf", "-INF", "nan", "1e400", "-1e309", "1e99999999999999999999",
      "3.5\n4", "١٢",
  };
  for (const char* text : bad) {
    EXPECT_THROW(LenientStrToFloat(text), NumberFormatError) << "'" << text << "'";
    double untouched = 42.0;
    EXPECT_FALSE(TryLenientStrToFloat(text, &untouched)) << "'" << text << "'";
    EXPECT_EQ(untouched, 42.0);
  }
  try {
    LenientStrToFloat("12 kg");
    FAIL() << "no error raised";
  } catch (const NumberFormatError& e) {
    EXPECT_EQ(e.text(), "12 kg");
  }
}

TEST(NearlyEqual, BoundsAreExclusiveAtTheFloatTolerance) {
  const double tol = 1e-5f;
  struct Row {
    double a, b;
    bool equal;
  };
  const Row rows[] = {
      {1.0, 1.0, true},
      {0.0, tol * 0.99, true},
      {0.0, -tol * 0.99, true},
      {0.0, tol, false},  // both bounds exclusive
      {0.0, -tol, false},
      {0.0, 2e-5, false},
      // Differences below a float's resolution vanish in the narrowing.
      {1000.0, 1000.0 + 1e-5, true},
      {1.5, 1.5000000001, true},
      {3.5, 3.6, false},
      {std::nan(""), std::nan(""), false},
      {1e300, 1.0, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(NearlyEqual(r.a, r.b), r.equal) << r.a << " vs " << r.b;
    EXPECT_EQ(NearlyEqual(r.b, r.a), r.equal) << r.b << " vs " << r.a;
  }
}

TEST(FormatNumbers, FixedAndGeneralWithEitherSeparator) {
  struct Row {
    double value;
    int decimals;
    const char* dot;
    const char* comma;
  };
  const Row fixed[] = {
      {3.5, 1, "3.5", "3,5"},          {3.5, 2, "3.50", "3,50"},     {2.25, 0, "2", "2"},
      {-0.04, 1, "0.0", "0,0"},        {-12.345, 2, "-12.35", "-12,35"},
      {1e6, 1, "1000000.0", "1000000,0"}, {std::nan(""), 2, "0.00", "0,00"},
      {std::numeric_limits<double>::infinity(), 1, "0.0", "0,0"},
  };
  for (const Row& r : fixed) {
    EXPECT_EQ(FormatFixed(r.value, r.decimals, '.'), r.dot);
    EXPECT_EQ(FormatFixed(r.value, r.decimals, ','), r.comma);
  }
  EXPECT_EQ(FormatFixed(1.0, -3, '.'), "1");
  EXPECT_EQ(FormatFixed(-1.797e308, 40, '.').size(), 1 + 309 + 1 + 40);

  const Row general[] = {
      {3.5, 6, "3.5", "3,5"},     {0.1, 15, "0.1", "0,1"},      {100.0, 6, "100", "100"},
      {1.0 / 3, 4, "0.3333", "0,3333"}, {1e20, 6, "1e+20", "1e+20"}, {-0.0, 6, "0", "0"},
  };
  for (const Row& r : general) {
    EXPECT_EQ(FormatGeneral(r.value, r.decimals, '.'), r.dot);
    EXPECT_EQ(FormatGeneral(r.value, r.decimals, ','), r.comma);
  }
}

TEST(DecimalSeparator, FollowsThePinnedSeparatorThenTheLocale) {
  {
    SeparatorGuard guard(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    // What the windows show reads back whatever the separator.
    EXPECT_DOUBLE_EQ(LenientStrToFloat(FormatFixed(12.75, 2, DecimalSeparator())), 12.75);
  }
  // No test changes the process locale, which stays "C"; the environment
  // names no locale either.
  testing::UserLocale none;
  EXPECT_EQ(DecimalSeparator(), '.');
}

// The process left in "C", as by a host that never calls setlocale: the
// separator is the one of the locale the user's environment names, by the
// C library's order (LC_ALL, then LC_NUMERIC, then LANG); a host that chose
// a numeric locale itself keeps its own.
TEST(DecimalSeparator, FollowsTheUsersLocaleWhenTheHostLeftTheProcessInC) {
  if (!testing::UserLocale::Available()) GTEST_SKIP() << "localedef cannot make fr_FR.UTF-8 (package locales)";
  const char* fr = testing::UserLocale::kComma;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    char sep;
  };
  const Case cases[] = {
      {"LANG", {{"LANG", fr}}, ','},
      {"LC_ALL", {{"LC_ALL", fr}, {"LANG", "C"}}, ','},
      {"LC_NUMERIC over LANG", {{"LC_NUMERIC", fr}, {"LANG", "C"}}, ','},
      {"LC_ALL over LANG", {{"LC_ALL", "C"}, {"LANG", fr}}, '.'},
      {"a locale the system lacks", {{"LANG", "xx_YY.UTF-8"}}, '.'},
      {"no locale named", {}, '.'},
  };
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UserLocale user(c.environment);
    EXPECT_EQ(DecimalSeparator(), c.sep);
    EXPECT_EQ(FormatGeneral(1.5, 15, DecimalSeparator()), c.sep == ',' ? "1,5" : "1.5");
  }
  {
    testing::UserLocale user("LANG", "C");
    ASSERT_NE(std::setlocale(LC_NUMERIC, fr), nullptr);
    EXPECT_EQ(DecimalSeparator(), ',') << "the host's own numeric locale";
    std::setlocale(LC_NUMERIC, "C");
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
}  // namespace crvn::forms
