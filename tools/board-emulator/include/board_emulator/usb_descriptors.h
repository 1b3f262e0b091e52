// The standard USB descriptors of the emulated board, shared by the socket
// board's control channel and the emulated USB device, so both describe the
// same board.
#pragma once
#include <cstdint>
#include <string>

#include "board_emulator/command_processor.h"

namespace emu {

constexpr uint8_t kDescriptorDevice = 1, kDescriptorConfiguration = 2, kDescriptorString = 3;

// Device (18 bytes), the one configuration with its interface and bulk
// endpoints 0x01 and 0x81 (32 bytes), the language list and the strings
// 1 manufacturer, 2 product, 3 serial number (the board's name). Empty for
// a descriptor the board lacks.
Bytes descriptor(uint8_t type, uint8_t index, uint16_t lang, const std::string& board_name);

}  // namespace emu
