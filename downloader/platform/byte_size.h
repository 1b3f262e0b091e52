// Byte sizes as the dialog shows them: a unit and two or three significant
// digits, in the manner of the desktop shell's size texts.
#pragma once

#include <cstdint>
#include <string>

namespace dl::platform {

// Below 1024: "<n> bytes". From there the unit (KB, MB, GB, TB, PB, EB, each
// 1024 of the one before) is the smallest that keeps the number below 1000,
// shown with three significant digits, truncated: "1.50 KB", "12.3 MB",
// "999 KB"; from 1000 to 1023 of a unit the next unit is used with two
// digits ("0.97 MB").
std::string format_byte_size(uint64_t bytes);

}  // namespace dl::platform
