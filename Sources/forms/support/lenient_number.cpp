// Number texts of the windows: reading with either decimal separator, the
// tolerance comparison of the cutting values, and fixed and general
// formatting with a chosen separator. Conversions go through <charconv>,
// which no locale affects; the host's locale is only consulted for the
// separator to show.
#include "forms/support/lenient_number.h"

#include <atomic>
#include <cfloat>
#include <climits>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <langinfo.h>
#include <locale.h>

namespace crvn::forms {

namespace {

std::atomic<char> g_test_separator{0};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks and control characters, trimmed from both ends of a number text.
bool IsTrimmed(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

// Checks the shape [sign] digits [. digits] [e [sign] digits], with at least
// one digit in the mantissa, and tells the power of ten of the mantissa's
// first non-zero digit (ignoring the exponent) through *lead_power.
bool HasNumberShape(std::string_view s, long* lead_power, size_t* exponent_at) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  long integer_digits = 0;   // significant digits before the separator
  long leading_zeros = 0;    // zeros after the separator before a non-zero
  bool any_digit = false;
  bool nonzero_seen = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    any_digit = true;
    if (s[i] != '0') nonzero_seen = true;
    if (nonzero_seen) ++integer_digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      any_digit = true;
      if (s[i] != '0') nonzero_seen = true;
      if (!nonzero_seen) ++leading_zeros;
    }
  }
  if (!any_digit) return false;
  *exponent_at = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i != s.size()) return false;
  *lead_power = integer_digits > 0 ? integer_digits - 1 : -(leading_zeros + 1);
  return true;
}

// A text converted by std::to_chars carries '.'; the caller's separator
// replaces it. A result that rounds to zero drops its minus sign.
std::string WithSeparator(const char* begin, const char* end, char sep) {
  std::string out(begin, end);
  bool all_zero = true;
  for (char& c : out) {
    if (c == '.') c = sep;
    if (IsDigit(c) && c != '0') all_zero = false;
    if (c == 'e') break;
  }
  if (all_zero && !out.empty() && out[0] == '-') out.erase(0, 1);
  return out;
}

float Narrow(double v) {
  if (std::isnan(v)) return NAN;
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

}  // namespace

NumberFormatError::NumberFormatError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid floating point value"), text_(text) {}

namespace {

// The decimal point of the numeric locale the user's environment names
// (LC_ALL, LC_NUMERIC, LANG), read into a locale object of its own: the
// process's locale is never touched. '.' when the environment names none
// or one this system lacks. Looked up again only when the variables that
// name it change: every number a window shows asks.
char EnvironmentSeparator() {
  static std::mutex mu;
  static std::string named;  // the variables' values it was looked up for
  static char sep = 0;
  std::string now;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"}) {
    const char* v = std::getenv(name);
    now += v != nullptr ? v : "";
    now += '\n';
  }
  std::lock_guard<std::mutex> lock(mu);
  if (sep != 0 && now == named) return sep;
  sep = '.';
  named = now;
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user != static_cast<locale_t>(nullptr)) {
    const char* point = ::nl_langinfo_l(RADIXCHAR, user);
    if (point != nullptr && point[0] == ',') sep = ',';
    ::freelocale(user);
  }
  return sep;
}

bool IsPlainCLocale(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

char DecimalSeparator() {
  const char pinned = g_test_separator.load(std::memory_order_relaxed);
  if (pinned != 0) return pinned;
  // A host that chose a numeric locale has it in the process; one that
  // never called setlocale keeps "C", and then the user's own locale
  // counts, as it does for Qt's texts and dialogs.
  if (IsPlainCLocale(std::setlocale(LC_NUMERIC, nullptr))) return EnvironmentSeparator();
  const std::lconv* lc = std::localeconv();
  return (lc && lc->decimal_point && lc->decimal_point[0] == ',') ? ',' : '.';
}

void SetDecimalSeparatorForTesting(char sep) {
  g_test_separator.store(sep == ',' || sep == '.' ? sep : 0, std::memory_order_relaxed);
}

bool TryLenientStrToFloat(std::string_view text, double* out) {
  const size_t semicolon = text.find(';');
  if (semicolon != std::string_view::npos) text = text.substr(0, semicolon);
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  if (text.empty()) {
    *out = 0.0;
    return true;
  }
  std::string s(text);
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  long lead_power = 0;
  size_t exponent_at = 0;
  if (!HasNumberShape(s, &lead_power, &exponent_at)) return false;

  const size_t start = (s[0] == '+') ? 1 : 0;  // from_chars takes no '+'
  const char* end = s.data() + s.size();
  double v = 0;
  const auto r = std::from_chars(s.data() + start, end, v, std::chars_format::general);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range both ways: a value too small for a double reads as zero,
    // one too large is refused. The sign of the magnitude tells which.
    long exponent = 0;
    if (exponent_at < s.size()) {
      const char* e = s.data() + exponent_at + 1;
      if (*e == '+') ++e;
      const auto er = std::from_chars(e, end, exponent);
      if (er.ec == std::errc::result_out_of_range) exponent = (*e == '-') ? -LONG_MAX / 2 : LONG_MAX / 2;
    }
    if (exponent + lead_power >= 0) return false;
    v = (s[0] == '-') ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

double LenientStrToFloat(std::string_view text) {
  double v = 0;
  if (!TryLenientStrToFloat(text, &v)) throw NumberFormatError(std::string(text));
  return v;
}

bool NearlyEqual(double a, double b) {
  // The bounds are computed in double from the narrowed values, so they are
  // the exact sums rather than sums rounded to float.
  const double fa = Narrow(a);
  const double fb = Narrow(b);
  const double tolerance = 1e-5f;
  return fa - tolerance < fb && fb < fa + tolerance;
}

std::string FormatFixed(double value, int decimals, char sep) {
  if (decimals < 0) decimals = 0;
  if (decimals > 40) decimals = 40;
  if (!std::isfinite(value)) value = 0.0;
  char buf[400];  // DBL_MAX has 309 integer digits
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return WithSeparator(buf, r.ptr, sep);
}

std::string FormatGeneral(double value, int significant, char sep) {
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significant);
  return WithSeparator(buf, r.ptr, sep);
}

}  // namespace crvn::forms
