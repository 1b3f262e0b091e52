// Fuzz target of the grid text readers: decodes any bytes as a whole file
// (every encoding by its mark) and as a stream of UTF-16 sections, checks
// that each section read moves forward, and that writing what was read and
// reading it again gives the same grid (empty cells aside, which are not
// written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/support/grid_text_stream.h"

namespace {

using crvn::forms::GridSection;

bool SameGrid(const GridSection& a, const GridSection& b) {
  if (a.columns != b.columns || a.rows != b.rows || a.widths.size() != b.widths.size()) return false;
  for (size_t i = 0; i < a.widths.size(); ++i) {
    if (a.widths[i].column != b.widths[i].column || a.widths[i].width != b.widths[i].width) return false;
  }
  size_t j = 0;
  for (const GridSection::Cell& c : a.cells) {
    if (c.text.empty()) continue;
    if (j == b.cells.size()) return false;
    const GridSection::Cell& d = b.cells[j++];
    if (c.column != d.column || c.row != d.row || c.text != d.text) return false;
  }
  return j == b.cells.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const GridSection file = crvn::forms::DecodeGridFile(bytes);
  if (!SameGrid(file, crvn::forms::DecodeGridFile(crvn::forms::EncodeGridFileUtf16Le(file)))) std::abort();

  size_t offset = 0;
  GridSection section;
  for (int i = 0; i < 8; ++i) {
    const size_t before = offset;
    if (!crvn::forms::DecodeGridSectionUtf16Le(bytes, &offset, &section)) {
      if (offset != before) std::abort();
      break;
    }
    if (offset <= before || offset > size) std::abort();
    size_t again = 0;
    GridSection reread;
    const std::string encoded = crvn::forms::EncodeGridSectionUtf16Le(section);
    if (!crvn::forms::DecodeGridSectionUtf16Le(encoded, &again, &reread) || again != encoded.size() ||
        !SameGrid(section, reread)) {
      std::abort();
    }
  }
  return 0;
}
