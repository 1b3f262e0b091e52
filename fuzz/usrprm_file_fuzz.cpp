// Fuzz target of the *.UsrPrm reader: any bytes decode or are refused
// without a fault, an accepted file keeps only cells inside its grids, and
// what was accepted encodes and decodes again without a fault. (A cell text
// holding a line feed without a carriage return is stored as it is, as the
// grid stream does, so a round trip is not always whole.)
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
  (void)DecodeUsrPrm(EncodeUsrPrm(sections), &again, &error);
  return 0;
}
