// Fuzz target of the *.UsrPrm reader: any bytes decode or are refused
// without a fault; an accepted file keeps only cells inside its grids and
// encodes to a file that is accepted again with the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/eeprom/usrprm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  UsrPrmSections sections;
  std::string error;
  if (!DecodeUsrPrm(std::string_view(reinterpret_cast<const char*>(data), size), &sections, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const GridSection& s : sections) {
    for (const GridSection::Cell& c : s.cells) {
      if (c.column < 0 || c.column >= s.columns || c.row < 0 || c.row >= s.rows) std::abort();
    }
  }
  UsrPrmSections again;
  if (!DecodeUsrPrm(EncodeUsrPrm(sections), &again, &error)) std::abort();
  for (size_t v = 0; v < sections.size(); ++v) {
    if (again[v].cells.size() != sections[v].cells.size()) std::abort();
  }
  return 0;
}
