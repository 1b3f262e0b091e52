// Byte sizes as the dialog shows them: bytes below 1 KB, else the largest
// binary unit (KB to EB) with three significant digits, truncated
// ("1.99 KB", "12.3 MB", "512 GB"), in the current language's unit names
// and decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "app/string_table.h"

namespace downloader {

std::string FormatByteSize(uint64_t bytes);
std::string FormatByteSize(uint64_t bytes, Language language);

}  // namespace downloader
