// The emulated board's answers to control-channel requests: descriptors,
// set configuration. Interrupt reads are the board's own business (they wait
// for data), so they are not answered here.
#pragma once
#include <cstdint>
#include <string>

#include "board_emulator/command_processor.h"

namespace emu::detail {

constexpr uint32_t kIoctlGetDescriptor = 0x226004;
constexpr uint32_t kIoctlSetConfiguration = 0x22A00C;
constexpr uint32_t kIoctlInterruptRead = 0x226018;

// The one configuration the board has.
constexpr uint8_t kConfigurationValue = 1;

// The standard USB descriptors of the board: device (18 bytes), the one
// configuration with its interface and bulk endpoints 0x01 and 0x81 (32
// bytes), the language list and the strings 1 manufacturer, 2 product,
// 3 serial number (the board's name). Empty for a descriptor the board lacks.
Bytes descriptor(uint8_t type, uint8_t index, uint16_t lang, const std::string& board_name);

// The answer message (status byte, then output) to a descriptor or
// set-configuration request. *configuration is the board's configuration
// value, changed by a successful set configuration.
Bytes answer_control(uint32_t code, const uint8_t* in, size_t in_size, const std::string& board_name,
                     uint8_t* configuration);

}  // namespace emu::detail
