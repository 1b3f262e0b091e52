// TFrameIODisplay: the parameter card's frame of the board's 32 inputs and
// 32 outputs as one coloured grid (row "Entrées" red, row "Sorties"
// green), in which a click on an output switches it through
// _CRVN_SetOutput. The frame is a borderless panel holding the grid
// IODisplay; create it into any parent control:
//
//   auto* io = tab->add<TFrameIODisplay>("FrameIODisplay1");
//   io->SetLeft(8); io->SetTop(8);
//   io->LayoutColumns(584);
//   ...  io->ShowIO(inputs, outputs);  // from the card's refresh timer
#pragma once
#include <cstdint>
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/string_grid.h"

namespace crvn::forms {

class TFrameIODisplay : public Panel {
 public:
  explicit TFrameIODisplay(std::string name = "FrameIODisplay1");

  StringGrid* IODisplay = nullptr;
  // The words the grid shows now; 0 at creation and after every layout.
  uint32_t ShownInputs = 0;
  uint32_t ShownOutputs = 0;

  // Sizes the grid and its columns for width pixels: column 0 is 32 wide,
  // each bit column (width - 34) / 32; the header row gets the bit numbers.
  void LayoutColumns(int width);
  // Shows the words, recolouring only the cells of bits that changed.
  void ShowIO(uint32_t inputs, uint32_t outputs);
  // Row heights of the card's copy of the frame (21 each; the frame's own
  // are 16, 20, 20).
  void SetRowHeights(int header, int inputs, int outputs);

 private:
  void IODisplayGetCellColor(int col, int row, CellStyle& style);
  void IODisplayClickCell(int col, int row);
  void FitToGrid();
};

}  // namespace crvn::forms
