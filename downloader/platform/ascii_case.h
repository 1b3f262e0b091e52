// Comparison of names without regard to ASCII case, for header fields and
// settings keys alike. Only 'a'..'z' and 'A'..'Z' fold: other bytes compare
// as they are, whatever the locale, so no 8-bit byte ever matches another.
#pragma once

#include <string_view>

namespace dl::platform {

bool equals_no_case(std::string_view a, std::string_view b);

}  // namespace dl::platform
