// The command side of the programs' boards (socket and USB): a command
// model whose console answers like the board's interpreter, starting as a
// plasma machine at rest.
#pragma once
#include <memory>

#include "board_emulator/board_model.h"

namespace emu {

std::unique_ptr<BoardModel> make_demo_board_model();

}  // namespace emu
