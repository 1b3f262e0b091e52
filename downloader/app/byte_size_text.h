// Byte sizes as the dialog shows them, in the current language: the shell-
// style size text of the platform layer ("1.50 KB", "12.3 MB", "532 bytes")
// with the language's unit names and decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "app/string_table.h"

namespace downloader {

std::string FormatByteSize(uint64_t bytes);
std::string FormatByteSize(uint64_t bytes, Language language);

}  // namespace downloader
