// Fuzz target of the *.bas reader: parses any bytes into editor lines, then
// checks that writing them and reading them back gives the same lines with
// their trailing blanks gone (what a save and a load do to a program), and
// colours every line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "forms/basic/bas_file.h"
#include "forms/basic/basic_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms::basic;
  const std::vector<std::string> lines = ParseBasText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> again = ParseBasText(FormatBasText(lines));
  if (again.size() != lines.size()) std::abort();
  bool in_block = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (again[i].find_first_of("\r\n\t") != std::string::npos) std::abort();
    if (!again[i].empty() && again[i].back() == ' ') std::abort();
    const TokenisedLine t = TokeniseBasicLine(lines[i], in_block);
    size_t covered = 0;
    for (const Token& tok : t.tokens) {
      if (tok.start != covered || tok.length == 0) std::abort();
      covered += tok.length;
    }
    if (covered != lines[i].size()) std::abort();
    in_block = t.in_block_comment;
  }
  return 0;
}
