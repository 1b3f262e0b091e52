// Number texts of the library's windows. The windows accept either decimal
// separator in what a user or a settings file types, and show numbers with
// the separator of the host's numeric locale, or of the user's (the
// environment's) when the host left the process in "C". The library never
// calls setlocale: it only reads the locale the host chose (localeconv) or
// the environment's, into a locale object of its own; a test may pin the
// separator.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace crvn::forms {

// A text that is not a number, raised by LenientStrToFloat.
class NumberFormatError : public std::runtime_error {
 public:
  explicit NumberFormatError(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// '.' or ',': the one a test set, else the decimal separator of the host's
// LC_NUMERIC locale, else, that being "C" or "POSIX", of the locale the
// environment names (LC_ALL, LC_NUMERIC, LANG).
char DecimalSeparator();
// Tests: shows numbers with sep ('.' or ','); 0 restores the locale's.
void SetDecimalSeparatorForTesting(char sep);

// Text to number: '.' and ',' both read as the decimal separator, the text
// cut at the first ';', blanks and control characters trimmed at both ends,
// an empty text giving 0. What remains must be an optional sign, digits with
// at most one separator (at least one digit) and an optional exponent, and
// the value finite; anything else raises NumberFormatError.
double LenientStrToFloat(std::string_view text);
// The same without raising: false (and *out untouched) for a text that is
// not a number.
bool TryLenientStrToFloat(std::string_view text, double* out);

// Both values narrowed to 32-bit floats; true when a - 1e-5f < b < a + 1e-5f.
bool NearlyEqual(double a, double b);

// value with exactly decimals digits after the separator sep ("3.5" with 1
// and '.', "3,50" with 2 and ','). Non-finite values give "0" with the
// decimals asked.
std::string FormatFixed(double value, int decimals, char sep);
// value with at most significant digits in the shortest form ("%.*g"
// style, no trailing zeros), decimal separator sep.
std::string FormatGeneral(double value, int significant, char sep);

}  // namespace crvn::forms
