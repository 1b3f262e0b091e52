// What the parameter card's two frames show, cell by cell, independent of
// any control: the I/O frame's bit-to-colour rules, column layout and
// output toggling, and the status frame's table of bits, labels and hints.
// Colours are 0xBBGGRR values, as the control model's Color.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace crvn::forms {

// ---- I/O frame: 33 columns (headers, then bits 0 to 31) by 3 rows ----
constexpr int kIoColumns = 33;
constexpr int kIoRows = 3;
constexpr int kIoInputRow = 1;   // "Entrées"
constexpr int kIoOutputRow = 2;  // "Sorties"

constexpr uint32_t kActiveInputColour = 0x0000FF;    // red
constexpr uint32_t kInactiveInputColour = 0xEBEBFF;  // pale red
constexpr uint32_t kActiveOutputColour = 0x00FF00;   // green
constexpr uint32_t kInactiveOutputColour = 0xEBFFEA; // pale green

// The colour of a bit in the input row or the output row.
uint32_t IoBitColour(int row, bool on);

struct IoColumnLayout {
  int grid_width = 0;
  int header_width = 32;  // column 0
  int bit_width = 0;      // columns 1 to 32: (width - 34) / 32, at least 0
};
IoColumnLayout LayoutIoColumns(int width);

struct CellColour {
  int row;
  int column;
  uint32_t colour;
};
// The bit cells of row whose colour changes when the row's word goes from
// shown to now (only the bits that differ), in bit order.
std::vector<CellColour> ChangedIoCells(int row, uint32_t shown, uint32_t now);
// The colour of a bit cell of the input or output row for the words shown;
// nothing for header cells and other rows (they keep the grid's colours).
std::optional<uint32_t> IoCellColour(int row, int column, uint32_t inputs, uint32_t outputs);

// A click on the output row's bit cell c asks for output c to be switched
// to the opposite of what the frame shows; nothing elsewhere.
struct OutputToggle {
  int32_t output;
  int32_t state;
};
std::optional<OutputToggle> ClickedOutput(int row, int column, uint32_t shown_outputs);

// ---- status frame: 4 columns (colour, label, colour, label) by 32 rows ----
constexpr int kStatusColumns = 4;
constexpr int kStatusRows = 32;
constexpr int kStatusLabelRows = 22;  // rows 22 to 31 stay empty
constexpr int kStatusColumnWidths[kStatusColumns] = {17, 100, 17, 100};

constexpr uint32_t kStatusActiveColour = 0x0000FF;    // red
constexpr uint32_t kStatusInactiveColour = 0xEFEFEF;  // light grey

enum class StatusWordKind { kNone, kStatus, kExtStatus };

struct StatusCell {
  StatusWordKind word;
  int bit;
  bool inverted;      // red when the bit is clear ("Enable")
  const char* label;  // UTF-8; nullptr where the row has no such cell
};

struct StatusRow {
  StatusCell left;   // colour column 0, label column 1
  StatusCell right;  // colour column 2, label column 3
};

// Rows 0 to 21.
extern const StatusRow kStatusLayout[kStatusLabelRows];

// The colour of a cell for its word's value.
uint32_t StatusCellColour(const StatusCell& cell, uint32_t word);
// The hint of a cell of row (0 to 31): the row's left text for columns 0
// and 1, its right text for columns 2 and 3; nullptr for other columns.
const char* StatusHint(int row, int column);

}  // namespace crvn::forms
