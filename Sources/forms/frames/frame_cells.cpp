// The frames' tables and bit rules.
#include "forms/frames/frame_cells.h"

namespace crvn::forms {

namespace {

// Sw and Ext build non-inverted cells for StatusWord and ExtStatusWord bits.
constexpr StatusCell Sw(int bit, const char* label) { return {StatusWordKind::kStatus, bit, false, label}; }
constexpr StatusCell Ext(int bit, const char* label) { return {StatusWordKind::kExtStatus, bit, false, label}; }
// Kind kNone never matches the kind PaintWord paints, and its null label makes WriteLabels skip
// it, so the cell stays empty.
constexpr StatusCell kNoCell = {StatusWordKind::kNone, 0, false, nullptr};

struct HintRow {
  const char* left;
  const char* right;
};

// Rows 7 to 11 show SW bits 0 to 4 on the left and 22 to 26 on the right:
// their hints name those bits.
constexpr HintRow kHints[kStatusLabelRows] = {
    {"B7 registre status", "B8 registre status"},
    {"B10 registre status", "B11 registre status"},
    {"B12 registre status", "B13 registre status"},
    {"B19 registre status", "B20 registre status"},
    {"B14 registre status", "B15 registre status"},
    {"B5 registre status", "B6 registre status"},
    {"non renseigné", "B21 registre status"},
    {"B0 registre status", "B22 registre status"},
    {"B1 registre status", "B23 registre status"},
    {"B2 registre status", "B24 registre status"},
    {"B3 registre status", "B25 registre status"},
    {"B4 registre status", "B26 registre status"},
    {"B27 registre status", "B0 registre status étendu"},
    {"B28 registre status", "B1 registre status étendu"},
    {"B29 registre status", "B2 registre status étendu"},
    {"B30 registre status", "B3 registre status étendu"},
    {"B31 registre status", "B4 registre status étendu"},
    {"B7 registre status étendu", " "},
    {"B5 registre status étendu", " "},
    {"B6 registre status étendu", " "},
    {"non renseigné", " "},
    {"non renseigné", " "},
};

// bit must lie in 0 to 31, because shifting a uint32_t by 32 or more is undefined.
bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

}  // namespace

// Row 0's "Enable" is the only inverted cell; rows 17 to 21 have no right cell.
const StatusRow kStatusLayout[kStatusLabelRows] = {
    {{StatusWordKind::kStatus, 7, true, "Enable"}, Sw(8, "Verrouillée")},
    {Sw(10, "Origine"), Sw(11, "Erreur Origine")},
    {Sw(12, "Palpage"), Sw(13, "Erreur Palpage")},
    {Sw(19, "Attente Entrée"), Sw(20, "Timeout Entrée")},
    {Sw(14, "Ecriture EEPROM"), Sw(15, "Erreur EEPROM")},
    {Sw(5, "Buffer vide"), Sw(6, "Buffer gelé")},
    {Sw(17, "Sur-Vitesse"), Sw(21, "THC Activé")},
    {Sw(0, "Interpol. X"), Sw(22, "Move. X")},
    {Sw(1, "Interpol. Y"), Sw(23, "Move. Y")},
    {Sw(2, "Interpol. Z"), Sw(24, "Move. Z")},
    {Sw(3, "Interpol. A"), Sw(25, "Move. A")},
    {Sw(4, "Interpol. B"), Sw(26, "Move. B")},
    {Sw(27, "Limite X"), Ext(0, "Sens X+")},
    {Sw(28, "Limite Y"), Ext(1, "Sens Y+")},
    {Sw(29, "Limite Z"), Ext(2, "Sens Z+")},
    {Sw(30, "Limite A"), Ext(3, "Sens A+")},
    {Sw(31, "Limite B"), Ext(4, "Sens B+")},
    {Ext(7, "Basic Running"), kNoCell},
    {Ext(5, "Basic TX Overrun"), kNoCell},
    {Ext(6, "Basic RX Overrun"), kNoCell},
    {Ext(16, "Modbus Received"), kNoCell},
    {Ext(17, "User Prm changed"), kNoCell},
};

// Every row except the input row gets output colours, including the header row, which callers do
// not pass.
uint32_t IoBitColour(int row, bool on) {
  if (row == kIoInputRow) return on ? kActiveInputColour : kInactiveInputColour;
  return on ? kActiveOutputColour : kInactiveOutputColour;
}

IoColumnLayout LayoutIoColumns(int width) {
  IoColumnLayout l;
  l.grid_width = width;
  // For example, width 584 gives (584 - 34) / 32 = 17 pixels per bit column; a width of 34 or less
  // gives 0.
  l.bit_width = width > 34 ? (width - 34) / 32 : 0;
  return l;
}

std::vector<CellColour> ChangedIoCells(int row, uint32_t shown, uint32_t now) {
  std::vector<CellColour> cells;
  // The XOR keeps only the bits that differ: shown 0b0101 and now 0b0110 give 0b0011, so columns 1
  // and 2 are recoloured, bit 0 inactive and bit 1 active.
  const uint32_t changed = shown ^ now;
  for (int b = 0; b < 32; ++b) {
    // The column is the bit plus 1 because column 0 holds the row headers.
    if (Bit(changed, b)) cells.push_back({row, b + 1, IoBitColour(row, Bit(now, b))});
  }
  return cells;
}

std::optional<uint32_t> IoCellColour(int row, int column, uint32_t inputs, uint32_t outputs) {
  // Only bit columns 1 to 32 are coloured here; column c shows bit c - 1.
  if (column < 1 || column >= kIoColumns) return std::nullopt;
  if (row == kIoInputRow) return IoBitColour(row, Bit(inputs, column - 1));
  if (row == kIoOutputRow) return IoBitColour(row, Bit(outputs, column - 1));
  return std::nullopt;
}

std::optional<OutputToggle> ClickedOutput(int row, int column, uint32_t shown_outputs) {
  if (row != kIoOutputRow || column < 1 || column >= kIoColumns) return std::nullopt;
  // The output number is the column (1 to 32), not the bit index; the state asked for is 0 when
  // the shown bit is set and 1 when it is clear.
  return OutputToggle{column, Bit(shown_outputs, column - 1) ? 0 : 1};
}

uint32_t StatusCellColour(const StatusCell& cell, uint32_t word) {
  // Comparing the bit with inverted flips the colour for "Enable": with word 0x80, bit 7 is set,
  // so that cell is grey.
  return Bit(word, cell.bit) != cell.inverted ? kStatusActiveColour : kStatusInactiveColour;
}

const char* StatusHint(int row, int column) {
  if (row < 0 || row >= kStatusRows || column < 0 || column >= kStatusColumns) return nullptr;
  // Rows 22 to 31 have no entry in kHints and get a single-space hint.
  if (row >= kStatusLabelRows) return " ";
  return column < 2 ? kHints[row].left : kHints[row].right;
}

}  // namespace crvn::forms
