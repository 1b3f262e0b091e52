// The list of command tables every BoardModel starts with. A new command
// family adds its table here.
#include "board_emulator/board_model.h"

namespace emu {

std::vector<CommandTable> all_command_tables() {
  return {status_command_table(), io_command_table(), console_command_table(), motion_command_table(),
          immediate_command_table()};
}

}  // namespace emu
