// The parameter card's controls: the six tabs with every control of the
// parameter map, its captions, hints and item lists, and the controls
// outside the tabs. Only builds; the card finds its controls by name and
// binds their events.
#pragma once

namespace crvn::forms {

class Form;
class TFrameIODisplay;
class TFrameStatus;

// Client area of the card.
inline constexpr int kParamCardWidth = 644;
inline constexpr int kParamCardHeight = 393;

// Builds every control of the card into form.
void BuildParamCardLayout(Form& form);

// The Status tab's I/O frame and status frame.
TFrameIODisplay* IOFrame(Form& form);
TFrameStatus* StatusFrame(Form& form);

}  // namespace crvn::forms
