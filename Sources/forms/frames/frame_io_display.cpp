// The I/O frame's grid and its events.
#include "forms/frames/frame_io_display.h"

#include "forms/board_api.h"
#include "forms/frames/frame_cells.h"

namespace crvn::forms {

namespace {

// Heights given as pixels in the design; the control model takes points.
Font Tahoma(int points) { return Font{"Tahoma", points}; }

}  // namespace

TFrameIODisplay::TFrameIODisplay(std::string name) : Panel(std::move(name)) {
  SetBevelOuter(BevelKind::None);
  IODisplay = add<StringGrid>("IODisplay", kIoColumns, kIoRows);
  IODisplay->SetFixedCols(1);
  IODisplay->SetFixedRows(1);
  IODisplay->SetDefaultColWidth(17);
  GridOptions o = IODisplay->Options();
  o.scroll_h = o.scroll_v = false;
  o.draw_focus = false;
  o.editing = false;
  IODisplay->SetOptions(o);
  IODisplay->SetFont(Tahoma(8));  // 11 pixels high
  IODisplay->SetCell(0, kIoInputRow, "Entrées");
  IODisplay->SetCell(0, kIoOutputRow, "Sorties");
  SetRowHeights(16, 20, 20);
  IODisplay->OnGetCellColor = [this](Control&, int col, int row, CellStyle& style) {
    IODisplayGetCellColor(col, row, style);
  };
  IODisplay->OnClickCell = [this](Control&, int col, int row) { IODisplayClickCell(col, row); };
  IODisplay->OnDblClickCell = [this](Control&, int col, int row) { IODisplayClickCell(col, row); };
  LayoutColumns(IODisplay->ColWidth(0) + 32 * IODisplay->DefaultColWidth() + 2);
}

void TFrameIODisplay::SetRowHeights(int header, int inputs, int outputs) {
  IODisplay->SetRowHeight(0, header);
  IODisplay->SetRowHeight(kIoInputRow, inputs);
  IODisplay->SetRowHeight(kIoOutputRow, outputs);
  FitToGrid();
}

void TFrameIODisplay::LayoutColumns(int width) {
  const IoColumnLayout l = LayoutIoColumns(width);
  IODisplay->SetColWidth(0, l.header_width);
  for (int c = 1; c < kIoColumns; ++c) {
    IODisplay->SetCell(c, 0, std::to_string(c));
    IODisplay->SetColWidth(c, l.bit_width);
  }
  ShownInputs = ShownOutputs = 0;
  for (int c = 1; c < kIoColumns; ++c) {
    IODisplay->SetCellColor(c, kIoInputRow, IoBitColour(kIoInputRow, false));
    IODisplay->SetCellColor(c, kIoOutputRow, IoBitColour(kIoOutputRow, false));
  }
  IODisplay->SetWidth(l.grid_width);
  FitToGrid();
}

void TFrameIODisplay::FitToGrid() {
  int height = 0;
  for (int r = 0; r < kIoRows; ++r) height += IODisplay->RowHeight(r) + IODisplay->GridLineWidth();
  IODisplay->SetBounds(0, 0, IODisplay->Width(), height);
  SetBounds(Left(), Top(), IODisplay->Width(), height);
}

void TFrameIODisplay::ShowIO(uint32_t inputs, uint32_t outputs) {
  for (const CellColour& c : ChangedIoCells(kIoInputRow, ShownInputs, inputs)) {
    IODisplay->SetCellColor(c.column, c.row, c.colour);
  }
  for (const CellColour& c : ChangedIoCells(kIoOutputRow, ShownOutputs, outputs)) {
    IODisplay->SetCellColor(c.column, c.row, c.colour);
  }
  ShownInputs = inputs;
  ShownOutputs = outputs;
}

void TFrameIODisplay::IODisplayGetCellColor(int col, int row, CellStyle& style) {
  if (col == 0 || row == 0) style.font = Tahoma(6);  // fixed cells: 8 pixels high
  if (std::optional<uint32_t> c = IoCellColour(row, col, ShownInputs, ShownOutputs)) style.brush = *c;
}

void TFrameIODisplay::IODisplayClickCell(int col, int row) {
  // A press dragged over the grid ends as a click on the cell it is
  // released on: only a press and release on the same output switch it,
  // never one the pointer merely came to rest on.
  if (IODisplay->ClickStartedElsewhere(col, row)) return;
  if (std::optional<OutputToggle> t = ClickedOutput(row, col, ShownOutputs)) board().SetOutput(t->output, t->state);
}

}  // namespace crvn::forms
