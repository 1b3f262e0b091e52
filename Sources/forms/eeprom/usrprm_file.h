// The *.UsrPrm file of the user-EEPROM editor: three 32-bit little-endian
// integers 2, 1 and 1024, then the grid sections of the 8-bit, 16-bit,
// 32-bit and float views (UTF-16 LE grid text). A file is accepted only with
// the mark 2 and the four grids' exact column and row counts.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "forms/support/grid_text_stream.h"

namespace crvn::forms {

using UsrPrmSections = std::array<GridSection, 4>;  // in view order

inline constexpr size_t kMaxUsrPrmBytes = 16u << 20;

std::string EncodeUsrPrm(const UsrPrmSections& sections);
// False with a French message in *error when the bytes are no user-EEPROM
// file of this window. Cells and widths outside a grid's counts are dropped.
bool DecodeUsrPrm(std::string_view bytes, UsrPrmSections* out, std::string* error);

}  // namespace crvn::forms
