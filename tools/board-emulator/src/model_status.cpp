// Board model: connection and status commands (error reset, board status,
// override, buffer space, console prompt, USB speed, system information,
// execution time).
#include "board_emulator/board_model.h"

namespace emu {
namespace {

using Reply = std::optional<ReplyValues>;

// The value of status item `item` (bit of the selection mask).
uint32_t status_item(BoardModel& m, int item) {
  BoardState& s = m.s();
  switch (item) {
    // Item 0 comes from read_status_word() rather than straight from a state field.
    case 0: return m.read_status_word();
    case 1: return s.buffer_space;
    // Items 2 to 6 are the X to B positions, with their signed bits sent as they are. Example:
    // position -1 is sent as 0xFFFFFFFF.
    case 2: case 3: case 4: case 5: case 6: return uint32_t(s.position[item - 2]);
    case 7: return s.inputs;
    case 8: return uint32_t(s.probe);
    // Items 9 to 12 are analog inputs 0 to 3.
    case 9: case 10: case 11: case 12: return s.analog_in[item - 9];
    case 13: return s.thc_target;
    case 14: return s.keyboard;
    case 15: return s.encoder;
    case 22: return s.ext_status;
    // Items 16 to 21 and 23 to 31 are sent as 0.
    default: return 0;
  }
}

Reply error_reset(BoardModel& m, FieldReader& f) {
  const uint32_t mask = f.u32("mask");
  // Records the mask only when it was read whole; nothing else is reset here.
  if (f.ok()) m.s().last_error_reset = mask;
  return std::nullopt;
}

// The 32-bit items the command's mask selects, lowest bit first.
template <typename ItemOf>
Reply masked_items(FieldReader& f, ItemOf item_of) {
  // A malformed message gets no reply at all. Mask 0 gets an empty reply, which is still a reply.
  // Example: mask 0x85 replies with items 0, 2 and 7, in that order.
  const uint32_t mask = f.u32("mask");
  if (!f.ok()) return std::nullopt;
  ReplyValues r;
  for (int item = 0; item < 32; ++item)
    if (mask & (1u << item)) r.u32(item_of(item));
  return r;
}

Reply board_status(BoardModel& m, FieldReader& f) {
  return masked_items(f, [&m](int item) { return status_item(m, item); });
}

Reply sys_info(BoardModel& m, FieldReader& f) {
  // Uses the bit number directly as the index into sys_info.
  return masked_items(f, [&m](int item) { return m.s().sys_info[item]; });
}

Reply set_override(BoardModel& m, FieldReader& f) {
  const uint32_t v = f.u32("value");
  // The unsigned wire value is stored with its bits reinterpreted as signed.
  if (f.ok()) m.s().override_value = int32_t(v);
  return std::nullopt;
}

Reply get_override(BoardModel& m, FieldReader&) { return ReplyValues().u32(uint32_t(m.s().override_value)); }
// buffer_space goes out as 16 bits here, while status item 1 sends it as 32 bits.
Reply buffer_status(BoardModel& m, FieldReader&) { return ReplyValues().u16(m.s().buffer_space); }
Reply exec_time(BoardModel& m, FieldReader&) { return ReplyValues().u32(m.s().exec_time); }

Reply config_prompt(BoardModel& m, FieldReader& f) {
  const uint32_t v = f.u8("value");
  if (f.ok()) m.s().config_prompt = v;
  return std::nullopt;
}

Reply usb_speed(BoardModel& m, FieldReader& f) {
  const uint32_t v = f.u8("fast");
  // Any nonzero byte selects fast mode.
  if (f.ok()) m.s().fast_usb = v != 0;
  return std::nullopt;
}

const CommandDef kRows[] = {
    {55, "GetBufferStatus", buffer_status}, {66, "ErrorReset", error_reset},
    {70, "GetBoardStatus", board_status},   {72, "SetOverrideValue", set_override},
    {73, "GetOverrideValue", get_override}, {75, "ConfigPrompt", config_prompt},
    {76, "GetSysInfo", sys_info},           {91, "GetExecTime", exec_time},
    {94, "SetUSBSpeedMode", usb_speed},
};

}  // namespace

CommandTable status_command_table() { return table_of(kRows); }

}  // namespace emu
