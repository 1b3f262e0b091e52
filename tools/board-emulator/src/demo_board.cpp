// The programs' boards start as a plasma machine at rest reads: a few
// inputs active, the arc voltage on analog input 1 (measured by the THC,
// parameter 72), a set-point on analog input 2, a THC target and a few user
// bits, so the library's windows have live values to show.
#include "board_emulator/demo_board.h"

namespace emu {

std::unique_ptr<BoardModel> make_demo_board_model() {
  auto model = std::make_unique<BoardModel>();
  model->enable_console_interpreter();
  model->update([](BoardState& s) {
    s.inputs = 0x00000015;
    s.analog_in[0] = 412;
    s.analog_in[1] = 300;
    s.parameters[72] = 1;
    s.thc_target = 420;
    s.user_bits[0] = 0x81;
    s.user_bits[11] = 0x05;
  });
  return model;
}

}  // namespace emu
