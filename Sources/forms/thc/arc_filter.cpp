// Direct-form difference equation of the arc filter. Every stored value is
// narrowed to a 32-bit float after each step, so the outputs are the same
// on every machine (the products themselves are formed in double).
#include "forms/thc/arc_filter.h"

namespace crvn::forms {

namespace {

constexpr double kInputGain = 0.006507092656489362;
// Feedback coefficients of y0 .. y4.
constexpr double kFeedback[5] = {0.0206642785, -0.1855751642, 0.7110188432, -1.4824985464, 1.7281636239};

}  // namespace

float ArcFilter::Step(uint32_t sample) {
  for (int i = 0; i < 5; ++i) {
    x_[i] = x_[i + 1];
    y_[i] = y_[i + 1];
  }
  x_[5] = static_cast<float>(static_cast<float>(sample) * kInputGain);
  double y = (static_cast<double>(x_[1]) + x_[4]) * 5 + (static_cast<double>(x_[0]) + x_[5]) +
             (static_cast<double>(x_[2]) + x_[3]) * 10;
  for (int i = 0; i < 5; ++i) y += kFeedback[i] * y_[i];
  y_[5] = static_cast<float>(y);
  return y_[5];
}

}  // namespace crvn::forms
