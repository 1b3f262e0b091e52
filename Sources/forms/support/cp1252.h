// The library's 8-bit texts are in code page 1252 (files, board console,
// exported text arguments); the windows show UTF-8. These convert between
// the two.
#pragma once
#include <string>
#include <string_view>

namespace crvn::forms {

// Every byte as its CP1252 character in UTF-8; the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081.. as Windows
// does, so the conversion never loses a byte.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to CP1252; a character the code page cannot hold, and every byte of
// an invalid UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// A text as the library holds it (UTF-8, or 8-bit CP1252 when it is not
// valid UTF-8, as the views read it) in UTF-8.
std::string TextAsUtf8(std::string_view text);

// UTF-16 code units (little-endian bytes) to UTF-8 and back; unpaired
// surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf16BeToUtf8(std::string_view bytes);
std::string Utf8ToUtf16Le(std::string_view utf8);

}  // namespace crvn::forms
