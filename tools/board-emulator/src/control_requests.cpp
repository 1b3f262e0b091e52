// Descriptors and configuration requests of the emulated board, laid out as
// a real USB device would return them.
#include "control_requests.h"

#include <algorithm>

namespace emu {

namespace {

constexpr uint8_t kTypeDevice = kDescriptorDevice, kTypeConfiguration = kDescriptorConfiguration,
                  kTypeString = kDescriptorString;
constexpr uint16_t kLangEnglishUs = 0x0409;
// A string descriptor's length is one byte: at most 126 UTF-16 units.
constexpr size_t kMaxStringUnits = 126;

const Bytes kDeviceDescriptor = {
    18, kTypeDevice, 0x00, 0x02,  // USB 2.0
    0x00, 0x00, 0x00, 64,         // class per interface, control packet 64
    0xD8, 0x04, 0x01, 0x00,       // vendor 0x04D8, product 0x0001
    0x00, 0x01, 1, 2,             // device 1.00, manufacturer 1, product 2
    3, 1,                         // serial 3, one configuration
};

const Bytes kConfigurationDescriptor = {
    // configuration: 32 bytes in all, one interface, value 1, bus powered 100 mA
    9, kTypeConfiguration, 32, 0, 1, detail::kConfigurationValue, 0, 0x80, 50,
    // interface 0: two endpoints, vendor class
    9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0,
    // endpoint 0x01 OUT bulk, 64 bytes
    7, 5, 0x01, 0x02, 64, 0, 0,
    // endpoint 0x81 IN bulk, 64 bytes
    7, 5, 0x81, 0x02, 64, 0, 0,
};

Bytes string_descriptor(const std::string& text) {
  const size_t units = std::min(text.size(), kMaxStringUnits);
  Bytes d{static_cast<uint8_t>(2 + 2 * units), kTypeString};
  for (size_t i = 0; i < units; ++i) {
    // The texts are ASCII; anything else shows as '?'.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    d.push_back(c < 0x80 ? c : '?');
    d.push_back(0);
  }
  return d;
}

Bytes status(bool ok, const Bytes& output = {}) {
  if (!ok) return Bytes{0};
  Bytes answer(1 + output.size());
  answer[0] = 1;
  std::copy(output.begin(), output.end(), answer.begin() + 1);
  return answer;
}

}  // namespace

Bytes descriptor(uint8_t type, uint8_t index, uint16_t lang, const std::string& board_name) {
  switch (type) {
    case kTypeDevice: return index == 0 ? kDeviceDescriptor : Bytes{};
    case kTypeConfiguration: return index == 0 ? kConfigurationDescriptor : Bytes{};
    case kTypeString:
      if (index == 0) return {4, kTypeString, kLangEnglishUs & 0xFF, kLangEnglishUs >> 8};
      if (lang != kLangEnglishUs) return {};
      if (index == 1) return string_descriptor("Corvane");
      if (index == 2) return string_descriptor("CRVN2 motion controller (emulated)");
      if (index == 3) return string_descriptor(board_name);
      return {};
    default: return {};
  }
}

namespace detail {

Bytes answer_control(uint32_t code, const uint8_t* in, size_t in_size, const std::string& board_name,
                     uint8_t* configuration) {
  switch (code) {
    case kIoctlGetDescriptor: {
      if (in_size < 4) return status(false);
      const Bytes d = descriptor(in[0], in[1], static_cast<uint16_t>(in[2] | in[3] << 8), board_name);
      return status(!d.empty(), d);
    }
    case kIoctlSetConfiguration:
      if (in_size < 1 || in[0] > kConfigurationValue) return status(false);
      *configuration = in[0];
      return status(true);
    default: return status(false);
  }
}

}  // namespace detail

}  // namespace emu
