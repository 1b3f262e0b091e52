// How numbers and texts handed over by a script become the plain values the
// board functions take. Every script number that becomes a 32-bit integer
// goes through ScriptNumberToInt32, never through a C++ cast.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace crvn::script {

// Nearest integer, a half going to the even neighbour; NaN and infinities
// give 0; a value outside the 32-bit range wraps modulo 2^32, so that a bit
// pattern written as 4294967295 (0xFFFFFFFF) arrives as -1 with all bits set.
int32_t ScriptNumberToInt32(double v);

// The nearest integer of v (a half going to the even neighbour), without
// any wrap, as a double; no value for NaN and infinities. What a number is
// before ScriptNumberToInt32 fits it into 32 bits, for the arguments whose
// field is narrower (a parameter number) and must not wrap into it.
std::optional<double> ScriptNumberRounded(double v);

// Text to number as the cutting dialogs read their edits: "." or "," as the
// decimal separator, text from the first ";" on ignored, blanks and control
// characters around it trimmed, the empty text giving 0. A text that is not
// a plain decimal number (digits, one separator, optional sign and
// exponent) gives no value.
std::optional<double> LenientStrToFloat(const std::string& text);

}  // namespace crvn::script
