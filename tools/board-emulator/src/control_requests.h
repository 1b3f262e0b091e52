// The emulated board's answers to control-channel requests: descriptors,
// set configuration. Interrupt reads are the board's own business (they wait
// for data), so they are not answered here.
#pragma once
#include <cstdint>
#include <string>

#include "board_emulator/command_processor.h"
#include "board_emulator/usb_descriptors.h"

namespace emu::detail {

constexpr uint32_t kIoctlGetDescriptor = 0x226004;
constexpr uint32_t kIoctlSetConfiguration = 0x22A00C;
constexpr uint32_t kIoctlInterruptRead = 0x226018;

// The one configuration the board has.
constexpr uint8_t kConfigurationValue = 1;

// The answer message (status byte, then output) to a descriptor or
// set-configuration request. *configuration is the board's configuration
// value, changed by a successful set configuration.
Bytes answer_control(uint32_t code, const uint8_t* in, size_t in_size, const std::string& board_name,
                     uint8_t* configuration);

}  // namespace emu::detail
