// TFrameStatus: the parameter card's frame of the board's StatusWord and
// ExtStatusWord bits, a grid of colour cells (red active, grey inactive;
// "Enable" red when its bit is clear) with French labels and a hint per
// cell. The frame is a borderless panel holding the grid GrilleStatus;
// create it into any parent control:
//
//   auto* st = tab->add<TFrameStatus>("FrameStatus1");
//   st->SetBounds(8, 80, 240, 300);
//   ...  st->ShowStatus(status_word, ext_status_word);
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/string_grid.h"
#include "forms/frames/frame_cells.h"

namespace crvn::forms {

class TFrameStatus : public Panel {
 public:
  explicit TFrameStatus(std::string name = "FrameStatus1");

  StringGrid* GrilleStatus = nullptr;
  // The words the grid shows; none before the first ShowStatus, so the
  // first words are always painted, whatever their value.
  std::optional<uint32_t> ShownStatusWord;
  std::optional<uint32_t> ShownExtStatusWord;
  // The cell whose hint is set (999999 before the pointer first moved).
  int HintRow = 999999;
  int HintCol = 999999;

  // Writes the labels the first time, then recolours the cells of a word
  // only when it differs from the word shown.
  void ShowStatus(uint32_t status_word, uint32_t ext_status_word);
  // Sizes the frame (and its grid) to width x height.
  void SetFrameBounds(int left, int top, int width, int height);

 private:
  void WriteLabels();
  void PaintWord(StatusWordKind kind, uint32_t word);
  void GrilleStatusMouseMove(int x, int y);

  bool labels_pending_ = true;
};

}  // namespace crvn::forms
