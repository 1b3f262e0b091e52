// Board model: outputs, inputs, analog channels, user memory, EEPROM and
// parameters.
#include "board_emulator/board_model.h"

namespace emu {
namespace {

using Reply = std::optional<ReplyValues>;

Reply get_output_all(BoardModel& m, FieldReader&) { return ReplyValues().u32(m.s().outputs); }
Reply get_input_all(BoardModel& m, FieldReader&) { return ReplyValues().u32(m.s().inputs); }
Reply get_analog(BoardModel& m, FieldReader&) { return ReplyValues().u16(m.s().analog_query); }

// Inputs are numbered from 1, and (n-1)&31 wraps input 0 to bit 31. With the demo inputs 0x15,
// inputs 1, 3 and 5 read 1.
Reply get_input(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("input");
  if (!f.ok()) return std::nullopt;
  return ReplyValues().u8((m.s().inputs >> ((n - 1) & 31)) & 1);
}

Reply set_output_all(BoardModel& m, FieldReader& f) {
  const uint32_t bits = f.u32("bits");
  if (f.ok()) m.s().outputs = bits;
  return std::nullopt;
}

Reply set_output(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("output");
  const uint32_t state = f.u8("state");
  if (!f.ok()) return std::nullopt;
  // Outputs use the same 1-based numbering, so output 1 is bit 0 and output 0 wraps to bit 31.
  const uint32_t bit = 1u << ((n - 1) & 31);
  m.s().outputs = state ? (m.s().outputs | bit) : (m.s().outputs & ~bit);
  return std::nullopt;
}

Reply set_analog(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("output");
  const uint32_t v = f.u16("value");
  // The output number is used as the channel index exactly as received.
  if (f.ok()) m.s().analog_out[n] = v;
  return std::nullopt;
}

Reply write_user_mem(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("number");
  const uint32_t v = f.u32("value");
  if (f.ok()) m.s().user_mem[n] = v;
  return std::nullopt;
}

Reply read_user_mem(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u8("number");
  if (!f.ok()) return std::nullopt;
  return ReplyValues().u32(m.s().user_mem[n]);
}

// Addresses never written read 0xFF. A count of 0 gives an empty payload, yet the reply still
// carries its length and code.
Reply read_eeprom(BoardModel& m, FieldReader& f) {
  const uint32_t count = f.u8("count");
  const uint32_t address = f.u32("address");
  if (!f.ok()) return std::nullopt;
  ReplyValues r;
  for (uint32_t i = 0; i < count; ++i) {
    auto it = m.s().eeprom.find(address + i);
    r.u8(it == m.s().eeprom.end() ? 0xFF : it->second);
  }
  return r;
}

// Every field is read before anything is stored, so a truncated write changes no byte. A complete
// write starts the write-completion sequence that the status word reports.
Reply write_eeprom(BoardModel& m, FieldReader& f) {
  const uint32_t count = f.u8("count");
  const uint32_t address = f.u32("address");
  const std::vector<uint8_t> data = f.bytes("data", count);
  if (!f.ok()) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) m.s().eeprom[address + i] = data[i];
  m.start_write_completion();
  return std::nullopt;
}

// Parameters never written read 0.
Reply read_parameter(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u16("number");
  if (!f.ok()) return std::nullopt;
  auto it = m.s().parameters.find(n);
  return ReplyValues().u32(it == m.s().parameters.end() ? 0 : it->second);
}

// The reply echoes the written value; this reply is the one kWrongValueEcho alters, by flipping
// the low bit of its first value byte.
Reply write_parameter(BoardModel& m, FieldReader& f) {
  const uint32_t n = f.u16("number");
  const uint32_t v = f.u32("value");
  if (!f.ok()) return std::nullopt;
  m.s().parameters[n] = v;
  m.start_write_completion();
  return ReplyValues().u32(v);
}

const CommandDef kRows[] = {
    {44, "GetOutputAll", get_output_all}, {45, "GetInput", get_input},
    {46, "GetInputAll", get_input_all},   {47, "GetAnalog", get_analog},
    {48, "SetOutputAll", set_output_all}, {49, "SetOutput", set_output},
    {50, "SetAnalog", set_analog},        {58, "WriteUserMem", write_user_mem},
    {59, "ReadUserMem", read_user_mem},   {62, "ReadEEPROM", read_eeprom},
    {63, "WriteEEPROM", write_eeprom},    {64, "ReadParameter", read_parameter},
    {65, "WriteParameter", write_parameter},
};

}  // namespace

CommandTable io_command_table() { return table_of(kRows); }

}  // namespace emu
