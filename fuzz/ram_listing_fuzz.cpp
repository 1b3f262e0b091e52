// Fuzz target of the RAM listing parser: turns any bytes into program lines
// (only printable ASCII may come out), runs every clean-up over them and
// sends them through the constant pre-processor and the program message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/basic/editor_cleanups.h"
#include "forms/basic/program_message.h"
#include "forms/basic/ram_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms::basic;
  std::vector<std::string> lines = ListingToProgram(std::vector<uint8_t>(data, data + size));
  for (const std::string& line : lines)
    for (char c : line)
      if (c < 0x20 || c > 0x7E) std::abort();
  (void)IsEmptyRamListing(lines);
  const PreprocessResult p = PreprocessConstants(lines);
  if (p.ok) (void)BuildProgramMessage(p.lines);
  DeleteLineNumbers(lines);
  DeleteAllComments(lines);
  DeleteTabulation(lines);
  return 0;
}
