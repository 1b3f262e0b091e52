// Board model: the BASIC console, the user bit area, the SPI pass-through,
// the pulse stream and the switch to the boot loader.
#include "board_emulator/board_model.h"

namespace emu {
namespace {

using Reply = std::optional<ReplyValues>;

// The read reply carries a count byte and at most 61 data bytes. It is padded to 62 bytes so that,
// with finish_reply's length and code bytes, it is 64 bytes in all.
constexpr size_t kConsoleReadMax = 61;
constexpr size_t kConsoleReply = 64;

// The user bits are addresses 320 to 415 of the board's bit area. The area
// goes out as three little-endian 32-bit words, the last word first in
// address order: word 2 holds 320-351, word 1 352-383, word 0 384-415.
constexpr uint32_t kUserBitFirst = 320;
constexpr uint32_t kUserBitCount = 96;

// Maps an address to its byte in user_bits. Address 330 gives n=10 and byte 4*(2-0)+1=9, and
// address 400 gives n=80 and byte 4*0+2=2.
size_t user_bit_byte(uint32_t address) {
  const uint32_t n = address - kUserBitFirst;
  return 4 * (2 - n / 32) + (n % 32) / 8;
}

// Mirrors the bit order, so 0x01 becomes 0x80 and 0x06 becomes 0x60.
uint8_t reverse_bits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= uint8_t(0x80u >> i);
  return r;
}

// Kind 0 drains console_out and kind 1 feeds console_in. With the interpreter on, each written
// byte also goes through receive, so its echo and any command output wait in console_out for the
// next kind 0 read.
Reply basic_control(BoardModel& m, FieldReader& f) {
  const uint32_t kind = f.u8("kind");
  BoardState& s = m.s();
  if (kind == 0) {
    if (!f.ok()) return std::nullopt;
    // With 100 bytes waiting, the first read returns 61 and the next read returns 39.
    const size_t n = s.console_out.size() < kConsoleReadMax ? s.console_out.size() : kConsoleReadMax;
    ReplyValues r;
    r.u8(uint32_t(n));
    r.raw(std::vector<uint8_t>(s.console_out.begin(), s.console_out.begin() + long(n)));
    s.console_out.erase(s.console_out.begin(), s.console_out.begin() + long(n));
    r.bytes.resize(kConsoleReply - 2, 0);  // the read is always 64 bytes
    return r;
  }
  if (kind == 1) {
    const uint32_t n = f.u8("count");
    const std::vector<uint8_t> data = f.bytes("data", n);
    if (!f.ok()) return std::nullopt;
    s.console_in.insert(s.console_in.end(), data.begin(), data.end());
    if (s.console_interpreter_on)
      for (uint8_t b : data) s.console_interpreter.receive(b, s.console_out);
    return ReplyValues().u16(s.console_space);
  }
  return std::nullopt;
}

// Kind 0 stores the whole 12-byte area with no reply. Kind 1 returns the 12 stored bytes in stored
// order. Kind 2 sets or clears one bit, also with no reply.
Reply mb_control(BoardModel& m, FieldReader& f) {
  const uint32_t kind = f.u8("kind");
  BoardState& s = m.s();
  switch (kind) {
    case 0: {
      const std::vector<uint8_t> area = f.bytes("area", 12);
      if (!f.ok()) return std::nullopt;
      // The host's area holds each word high byte first, each byte bit-reversed.
      for (size_t k = 0; k < 3; ++k)
        for (size_t b = 0; b < 4; ++b) s.user_bits[4 * k + 3 - b] = reverse_bits(area[4 * k + b]);
      return std::nullopt;
    }
    case 1:
      if (!f.ok()) return std::nullopt;
      return ReplyValues().raw(std::vector<uint8_t>(s.user_bits, s.user_bits + 12));
    case 2: {
      const uint32_t address = f.u16("bit");
      const uint32_t value = f.u8("value");
      if (!f.ok() || address < kUserBitFirst || address >= kUserBitFirst + kUserBitCount) return std::nullopt;
      uint8_t& byte = s.user_bits[user_bit_byte(address)];
      // Address 330 selects byte 9 and bit (330-320)%8=2, that is 0x04.
      const uint8_t bit = uint8_t(1u << ((address - kUserBitFirst) % 8));
      byte = value ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

Reply ext_spi(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("length");
  const std::vector<uint8_t> out = f.bytes("data", n);
  if (!f.ok()) return std::nullopt;
  // With no spi_reply set, the sent bytes are echoed back. Otherwise spi_reply is cut or
  // zero-padded to the requested length n.
  std::vector<uint8_t> in = m.s().spi_reply.empty() ? out : m.s().spi_reply;
  in.resize(n, 0);
  ReplyValues r;
  r.u8(n);
  r.raw(in);
  return r;
}

// Pulse data from every command goes into one stream, while the period is recorded once per
// command.
Reply pulses(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("count");
  const uint32_t period = f.u16("period");
  const std::vector<uint8_t> data = f.bytes("pulses", n);
  if (!f.ok()) return std::nullopt;
  m.s().pulses.insert(m.s().pulses.end(), data.begin(), data.end());
  m.s().pulse_periods.push_back(period);
  return std::nullopt;
}

Reply boot_loader(BoardModel& m, FieldReader& f) {
  const uint32_t v = f.u32("value");
  if (!f.ok()) return std::nullopt;
  m.s().boot_loader = true;
  m.s().boot_loader_value = v;
  return std::nullopt;
}

const CommandDef kRows[] = {
    {90, "SwitchToBootLoaderMode", boot_loader}, {93, "PushPulsesData", pulses},
    {98, "BasicControl", basic_control},         {99, "ExtSPIControl", ext_spi},
    {100, "MBControl", mb_control},
};

}  // namespace

CommandTable console_command_table() { return table_of(kRows); }

}  // namespace emu
