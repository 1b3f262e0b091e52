// The parameter card: the board's parameters on tabs, read from the board
// and sent back, with the status tab's frames.
#pragma once
#include <cstdint>
#include <string>

#include "forms/controls/form.h"
#include "forms/controls/page_control.h"

namespace crvn::forms {

class TFormParamCard : public Form {
 public:
  TFormParamCard();

  PageControl* PageControl1;

  // Which of the "Exporter", "Importer" and "Interpreteur BASIC" buttons
  // the card shows (1 each at creation), and the parameter file that
  // "Envoyer" also exports to (empty: none).
  int32_t ShowExport = 1;
  int32_t ShowImport = 1;
  int32_t ShowInterpBasic = 1;
  std::string PrmFileName;

  // Reads every parameter the card shows from the board.
  void ReadAllParameters();
};

}  // namespace crvn::forms
