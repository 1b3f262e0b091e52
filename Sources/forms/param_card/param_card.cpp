// TFormParamCard: its window and components.
#include "forms/param_card/param_card.h"

namespace crvn::forms {

TFormParamCard::TFormParamCard() : Form("TFormParamCard", "FormParamCard") {
  SetCaption("Parametres Corvane");
  SetBounds(0, 0, 644, 393);
  SetPosition(FormPosition::DesktopCenter);
  PageControl1 = add<PageControl>("PageControl1");
}

void TFormParamCard::ReadAllParameters() {}

}  // namespace crvn::forms
