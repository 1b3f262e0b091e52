// The THC window's arc filter: a fifth-order Bessel low-pass with unity gain
// at 0 Hz, held and computed in 32-bit floats, that smooths the analog
// samples the window reads every 100 ms.
#pragma once
#include <cstdint>

namespace crvn::forms {

class ArcFilter {
 public:
  // Feeds one sample (the board's unsigned 32-bit value) and returns the
  // new output; callers truncate it to an integer.
  float Step(uint32_t sample);

 private:
  float x_[6] = {};  // past inputs, oldest first (x0 .. x5)
  float y_[6] = {};  // past outputs, oldest first (y0 .. y5)
};

}  // namespace crvn::forms
