// One exchange table for the board commands: each row is the call, the
// bytes the board must receive, the board's state that shapes the reply,
// the expected result, trace lines and outputs.
#include <cstring>

#include "command_fixture.h"

namespace crvn::testing {
namespace {

// arrange changes the model before the call, and call's return is compared with result. wire must
// be the single write the call makes. check runs after the other checks; a null check is skipped.
struct WireRow {
  const char* name;
  std::function<void(emu::BoardState&)> arrange;
  std::function<int32_t()> call;
  Bytes wire;
  int32_t result;
  std::vector<std::string> trace;
  std::function<void()> check;
};

// 60 pulses make two sub-packets: 59 and 1. Each has a length byte, command 93, pulse count and
// period 40000 low byte first (0x40, 0x9C), which is 80,000,000 / 2000. Length 63 covers 4 header
// bytes plus 59 pulses, and 5 covers 4 plus 1.
Bytes pulse_stream_60() {
  Bytes b = {63, 93, 59, 0x40, 0x9C};
  b.insert(b.end(), 59, 0xFF);
  Bytes second = {5, 93, 1, 0x40, 0x9C, 0xFF};
  b.insert(b.end(), second.begin(), second.end());
  return b;
}

class WireTableTest : public CommandTest {};

TEST_F(WireTableTest, EveryCommandPutsItsBytesOnTheWireAndReadsItsReply) {
  int32_t v = 0;
  uint32_t info[4] = {};
  int32_t status[4] = {};
  uint8_t buf[64] = {};
  const uint8_t two[2] = {0xAB, 0xCD};
  const uint8_t spi_out[3] = {1, 2, 3};
  uint8_t pulses[60];
  std::memset(pulses, 0xFF, sizeof pulses);
  auto none = [](emu::BoardState&) {};

  // In every row, byte 0 counts the bytes after it and byte 1 is the command code. Multi-byte
  // arguments go low byte first: SetAnalog 0x1234 sends 0x34, 0x12, and parameter 300 (0x012C)
  // sends 0x2C, 0x01.
  const std::vector<WireRow> rows = {
      {"ErrorReset", none, [] { return _CRVN_ErrorReset(0x1F); }, {5, 66, 0x1F, 0, 0, 0}, 1, {"ErrorReset 0x1F"},
       [] { EXPECT_EQ(axis_enable_mask(), 0xFFFFFFFFu); }},
      {"SetOverrideValue", none, [] { return _CRVN_SetOverrideValue(150); }, {5, 72, 150, 0, 0, 0}, 1,
       {"SetOverrideValue 150", "+++ SetOverride success"}, [&] { EXPECT_EQ(model_.state().override_value, 150); }},
      {"GetOverrideValue", [](emu::BoardState& s) { s.override_value = 120; },
       [&] { return _CRVN_GetOverrideValue(&v); }, {1, 73}, 1, {"GetOverrideValue = 120"},
       [&] { EXPECT_EQ(v, 120); }},
      {"GetBufferStatus", [](emu::BoardState& s) { s.buffer_space = 4321; },
       [&] { return _CRVN_GetBufferStatus(&v); }, {1, 55}, 1, {"GetBufferStatus = 4321"},
       [&] { EXPECT_EQ(v, 4321); }},
      {"GetExecTime", [](emu::BoardState& s) { s.exec_time = 777; }, [&] { return _CRVN_GetExecTime(&v); },
       {1, 91}, 1, {"GetExecTime = 777"}, [&] { EXPECT_EQ(v, 777); }},
      {"ConfigPrompt keeps the low byte", none, [] { return _CRVN_ConfigPrompt(0x1234); }, {2, 75, 0x34}, 1, {},
       nullptr},
      {"GetSysInfo", none, [&] { return _CRVN_GetSysInfo(0x41, info); }, {5, 76, 0x41, 0, 0, 0}, 1,
       {"GetSYSInfo 0x41"}, [&] {
         // Mask 0x41 selects items 0 and 6, answered in that order.
         EXPECT_EQ(info[0], 5000u);
         EXPECT_EQ(info[1], 200u);
       }},
      {"GetBoardStatus", [](emu::BoardState& s) { s.inputs = 0xA5, s.buffer_space = 5000; },
       [&] { return _CRVN_GetBoardStatus(0x83, status); }, {5, 70, 0x83, 0, 0, 0}, 1,
       {"GetBoardStatus 0x      83 =  STS=0x20 BUF=5000 IN=0xA5"}, [&] {
         // Mask 0x83 selects items 0, 1 and 7: status, buffer space and inputs. The status is also
         // passed on to the UI.
         EXPECT_EQ(status[0], 0x20);
         EXPECT_EQ(status[1], 5000);
         EXPECT_EQ(status[2], 0xA5);
         EXPECT_EQ(ui_.statuses, std::vector<uint32_t>{0x20});
       }},
      {"GetOutputAll", [](emu::BoardState& s) { s.outputs = 0x80000001u; },
       [&] { return _CRVN_GetOutputAll(&v); }, {1, 44}, 1, {"GetOutputAll = 0x80000001"},
       [&] { EXPECT_EQ(uint32_t(v), 0x80000001u); }},
      {"GetInput", [](emu::BoardState& s) { s.inputs = 0x04; }, [&] { return _CRVN_GetInput(3, &v); },
       {2, 45, 3}, 1, {"GetInput N\xB0" "3 = 1"}, [&] { EXPECT_EQ(v, 1); }},
      {"GetInputAll", [](emu::BoardState& s) { s.inputs = 0x1234; }, [&] { return _CRVN_GetInputAll(&v); },
       {1, 46}, 1, {"GetInputAll = 0x1234"}, [&] { EXPECT_EQ(v, 0x1234); }},
      {"GetAnalog carries no channel", [](emu::BoardState& s) { s.analog_query = 512; },
       [&] { return _CRVN_GetAnalog(2, &v); }, {1, 47}, 1, {"GetAnalog N\xB0" "2 = 512"},
       [&] { EXPECT_EQ(v, 512); }},
      {"SetOutputAll", none, [] { return _CRVN_SetOutputAll(0x0F); }, {5, 48, 0x0F, 0, 0, 0}, 1,
       {"SetOutputAll        F"}, [&] {
         // A real send mirrors the outputs to the UI, unlike simulation.
         EXPECT_EQ(model_.state().outputs, 0x0Fu);
         EXPECT_EQ(ui_.outputs, std::vector<uint32_t>{0x0F});
       }},
      {"SetOutput", none, [] { return _CRVN_SetOutput(3, 1); }, {3, 49, 3, 1}, 1, {"SetOutput 3 to 1"}, nullptr},
      {"SetAnalog", none, [] { return _CRVN_SetAnalog(1, 0x1234); }, {4, 50, 1, 0x34, 0x12}, 1,
       {"SetAnalog N\xB0" "1 to 4660"}, nullptr},
      {"WriteUserMem", none, [] { return _CRVN_WriteUserMem(7, -1); }, {6, 58, 7, 0xFF, 0xFF, 0xFF, 0xFF}, 1,
       {"WriteUserMem N\xB0" "7 to -1"}, nullptr},
      {"ReadUserMem", [](emu::BoardState& s) { s.user_mem[7] = 99; }, [&] { return _CRVN_ReadUserMem(7, &v); },
       {2, 59, 7}, 1, {"ReadUserMem N\xB0" "7 to 99"}, [&] { EXPECT_EQ(v, 99); }},
      {"ReadEEPROM",
       [](emu::BoardState& s) {
         // The read starts at 0x100, sent as 0x00, 0x01, 0, 0. The trace shows the end as 256 + 3
         // = 259.
         s.eeprom[0x100] = 1;
         s.eeprom[0x101] = 2;
         s.eeprom[0x102] = 3;
       },
       [&] { return _CRVN_ReadEEPROM(0x100, 3, buf); }, {6, 62, 3, 0x00, 0x01, 0, 0}, 1,
       {"Read EEPROM from 256 to 259 : 0x1 0x2 0x3"}, [&] { EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{1, 2, 3})); }},
      {"WriteEEPROM", none, [&] { return _CRVN_WriteEEPROM(0x10, 2, two, 0, 0); },
       {8, 63, 2, 0x10, 0, 0, 0, 0xAB, 0xCD}, 1, {"Write EEPROM from 16 to 18 : 0xAB 0xCD"},
       [&] { EXPECT_EQ(model_.state().eeprom.at(0x11), 0xCD); }},
      {"ReadParameter", [](emu::BoardState& s) { s.parameters[300] = 0x12345; },
       [&] { return _CRVN_ReadParameter(300, &v); }, {3, 64, 0x2C, 0x01}, 1,
       {"ReadParameter N\xB0" "300 = 74565 (0x12345)"}, [&] { EXPECT_EQ(v, 0x12345); }},
      {"WriteParameter", none, [] { return _CRVN_WriteParameter(300, 5, 0, 0); },
       {7, 65, 0x2C, 0x01, 5, 0, 0, 0}, 1, {"WriteParameter N\xB0" "300 = 5 (0x5), WaitCompletion=0"},
       [&] { EXPECT_EQ(model_.state().parameters.at(300), 5u); }},
      {"BasicControl send",
       [&](emu::BoardState& s) {
         // 300 is 0x012C. After the send, buf[0..1] holds it high byte first: 0x01, 0x2C.
         s.console_space = 300;
         const uint8_t text[4] = {3, 'a', 'b', 'c'};
         std::memcpy(buf, text, sizeof text);
       },
       [&] { return _CRVN_BasicControl(1, buf); }, {6, 98, 1, 3, 'a', 'b', 'c'}, 1, {}, [&] {
         EXPECT_EQ(buf[0], 0x01);
         EXPECT_EQ(buf[1], 0x2C);
         EXPECT_EQ(model_.state().console_in, (std::vector<uint8_t>{'a', 'b', 'c'}));
       }},
      {"BasicControl read", [](emu::BoardState& s) { s.console_out = {'h', 'i'}; },
       [&] { return _CRVN_BasicControl(0, buf); }, {2, 98, 0}, 1, {},
       [&] { EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{2, 'h', 'i'})); }},
      {"MBControl write bit", [&](emu::BoardState&) {
         // The request gives the address high byte first (0x0140 = 320), then the value. On the
         // wire the address goes low byte first: 0x40, 0x01.
         const uint8_t req[3] = {0x01, 0x40, 1};
         std::memcpy(buf, req, sizeof req);
       },
       [&] { return _CRVN_MBControl(2, buf); }, {5, 100, 2, 0x40, 0x01, 1}, 1, {}, nullptr},
      {"MBControl read area",
       [](emu::BoardState& s) {
         // The area comes back with each group of 4 bytes reversed: model bytes 1, 2, 3, 4 read as
         // 4, 3, 2, 1.
         for (int i = 0; i < 12; ++i) s.user_bits[i] = uint8_t(i + 1);
       },
       [&] { return _CRVN_MBControl(1, buf); }, {2, 100, 1}, 1, {},
       [&] { EXPECT_EQ(Bytes(buf, buf + 12), (Bytes{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9})); }},
      {"MBControl send area bit-reversed",
       [&](emu::BoardState&) {
         // Each byte holds one bit, 1 << (i % 8). The wire carries each byte bit-reversed, so 0x01
         // goes out as 0x80. The length is 14: code, kind and 12 area bytes.
         for (int i = 0; i < 12; ++i) buf[i] = uint8_t(1u << (i % 8));
       },
       [&] { return _CRVN_MBControl(0, buf); },
       {14, 100, 0, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10}, 1, {}, nullptr},
      {"ExtSPIControl", none, [&] { return _CRVN_ExtSPIControl(3, spi_out, buf); }, {5, 99, 3, 1, 2, 3}, 1, {},
       [&] { EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{1, 2, 3})); }},
      {"PushPulsesData two sub-packets", none, [&] { return _CRVN_PushPulsesData(pulses, 60, 2000, &v); },
       pulse_stream_60(), 1, {"Send Pulses data "}, [&] {
         // 36 is 18 for each of the 2 sub-packets. Each sub-packet records the period 40000.
         EXPECT_EQ(v, 36);
         EXPECT_EQ(model_.state().pulses.size(), 60u);
         EXPECT_EQ(model_.state().pulse_periods, (std::vector<uint32_t>{40000, 40000}));
       }},
      {"SetUSBSpeedMode", [](emu::BoardState&) { SysInfoItem6 = 201; }, [] { return _CRVN_SetUSBSpeedMode(7); },
       {2, 94, 1}, 1, {}, [&] { EXPECT_TRUE(model_.state().fast_usb); }},
      {"SwitchToBootLoaderMode", none, [] { return _CRVN_SwitchToBootLoaderMode(0x55AA); },
       {5, 90, 0xAA, 0x55, 0, 0}, 1, {"Switch to boot loader mode"}, [&] {
         // The switch ends the connection, so a following command returns 0.
         EXPECT_FALSE(connected());
         EXPECT_TRUE(model_.state().boot_loader);
         int32_t x = 0;
         EXPECT_EQ(_CRVN_GetInputAll(&x), 0);
       }},
  };

  // Writes, trace and UI mirrors are cleared for each row, so every check sees only that row's
  // call.
  for (const WireRow& row : rows) {
    SCOPED_TRACE(row.name);
    board_->clear_writes();
    TraceCapture::get().clear();
    ui_.statuses.clear();
    ui_.outputs.clear();
    model_.update(row.arrange);
    EXPECT_EQ(row.call(), row.result);
    const std::vector<Bytes> w = writes(1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], row.wire);
    EXPECT_EQ(trace_lines(), row.trace);
    if (row.check) row.check();
    // No row may leave bytes waiting in the command packet.
    EXPECT_FALSE(command_packet().pending());
  }
  EXPECT_EQ(model_.interleaved(), 0);
}

// The user-bit editor's cell of an address: area byte 11 - (address - 320) / 8,
// bit (address - 320) % 8. A bit written at an address reads back in that
// cell alone, across the whole range 320-415; addresses outside it are not
// user bits and change nothing.
TEST_F(WireTableTest, UserBitsWrittenByAddressReadBackInTheirEditorCell) {
  // Addresses 320 to 415 cover 96 bits, the 12 area bytes. For example, 330 lands in byte 11 - 10
  // / 8 = 10, bit 2 (0x04), and 415 lands in byte 0, bit 7 (0x80).
  struct Row {
    uint16_t address;
    bool kept;
  };
  const Row rows[] = {{320, true}, {327, true}, {330, true}, {351, true}, {352, true},
                      {384, true}, {408, true}, {415, true}, {319, false}, {416, false}, {0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    // The bits are zeroed per row, so only this row's write can show up.
    model_.update([](emu::BoardState& s) { std::memset(s.user_bits, 0, sizeof(s.user_bits)); });
    uint8_t request[12] = {uint8_t(row.address >> 8), uint8_t(row.address & 0xFF), 1};
    ASSERT_EQ(_CRVN_MBControl(2, request), 1);
    uint8_t area[12] = {};
    ASSERT_EQ(_CRVN_MBControl(1, area), 1);
    uint8_t expected[12] = {};
    if (row.kept) expected[11 - (row.address - 320) / 8] = uint8_t(1u << ((row.address - 320) % 8));
    EXPECT_EQ(Bytes(area, area + 12), Bytes(expected, expected + 12));
    if (!row.kept) continue;
    // Writing 0 to the same address must clear that cell again, leaving the area all zero.
    request[2] = 0;
    ASSERT_EQ(_CRVN_MBControl(2, request), 1);
    ASSERT_EQ(_CRVN_MBControl(1, area), 1);
    EXPECT_EQ(Bytes(area, area + 12), Bytes(12, 0));
  }
}

}  // namespace
}  // namespace crvn::testing
