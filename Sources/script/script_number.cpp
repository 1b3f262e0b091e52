// Number conversions for values that come from scripts and dialog texts.
#include "script/script_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace crvn::script {

std::optional<double> ScriptNumberRounded(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  double r = std::floor(v);
  const double frac = v - r;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return r;
}

int32_t ScriptNumberToInt32(double v) {
  const std::optional<double> rounded = ScriptNumberRounded(v);
  if (!rounded) return 0;
  const double r = *rounded;
  // fmod is exact: r modulo 2^32 fits an int64 whatever the size of r.
  const double wrapped = std::fmod(r, 4294967296.0);
  const int64_t as64 = static_cast<int64_t>(wrapped);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(as64)));
}

namespace {

bool is_blank(unsigned char c) { return c <= ' ' || c == 0x7F; }

// A plain decimal number: [sign] digits [. digits] [e [sign] digits], with
// at least one digit before the exponent.
bool is_plain_decimal(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> LenientStrToFloat(const std::string& text) {
  std::string s = text.substr(0, text.find(';'));
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  size_t b = 0, e = s.size();
  while (b < e && is_blank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && is_blank(static_cast<unsigned char>(s[e - 1]))) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return 0.0;
  if (!is_plain_decimal(s)) return std::nullopt;
  // Read with the classic locale: the host may have set another one.
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double v = 0.0;
  in >> v;
  if (in.fail() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace crvn::script
