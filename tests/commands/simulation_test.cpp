// Simulation mode: every command answers from the simulated board, returns
// 1 and sends nothing; setters are traced, queries are not.
#include "command_fixture.h"

namespace crvn::testing {
namespace {

class SimulationTest : public CommandTest {
 protected:
  // The usual fixture comes first, then simulation is switched on. ASSERT stops the test if the
  // switch fails, before any command could reach the model's board.
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(_CRVN_SetSimulationMode(1), 1);
  }
};

// Mask 0x40DE83 selects items 0, 1, 7, 9, 10, 11, 12, 14, 15 and 22. Answers are packed in mask
// order: item 0 is 0, item 1 is 5000, item 7 is the inputs 5, and items 9 to 12 are 0. Items 14,
// 15 and 22 get no answer, so v[7..9] keep -7.
TEST_F(SimulationTest, BoardStatusFillsItems0To13AndLeavesHigherSlotsUntouched) {
  simulated().position[0] = 11;
  simulated().inputs = 0x5;
  int32_t v[10];
  std::fill(std::begin(v), std::end(v), -7);
  EXPECT_EQ(_CRVN_GetBoardStatus(0x40DE83, v), 1);  // items 0 1 7 9 10 11 12 14 15 22
  EXPECT_EQ(std::vector<int32_t>(v, v + 10), (std::vector<int32_t>{0, 5000, 5, 0, 0, 0, 0, -7, -7, -7}));
  int32_t pos[2];
  // Item 2 answers with the simulated position[0].
  EXPECT_EQ(_CRVN_GetBoardStatus(0x04, pos), 1);
  EXPECT_EQ(pos[0], 11);
  EXPECT_TRUE(trace_lines().empty());
  // Unlike with a board, a null pointer is accepted here.
  EXPECT_EQ(_CRVN_GetBoardStatus(1, nullptr), 1);
}

// Item 6 answers 200, item 15 leaves its slot alone, and mask 0x4001 answers item 0 (5000) and
// item 14 (16). Every query leaves a trace line.
TEST_F(SimulationTest, SysInfoAnswersItems0To14AndIsTraced) {
  uint32_t v[2] = {7, 7};
  EXPECT_EQ(_CRVN_GetSysInfo(0x40, v), 1);
  EXPECT_EQ(v[0], 200u);
  v[0] = 7;
  EXPECT_EQ(_CRVN_GetSysInfo(0x8000, v), 1);
  EXPECT_EQ(v[0], 7u);
  EXPECT_EQ(_CRVN_GetSysInfo(0x4001, v), 1);
  EXPECT_EQ(v[0], 5000u);
  EXPECT_EQ(v[1], 16u);
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"GetSYSInfo 0x40", "GetSYSInfo 0x8000", "GetSYSInfo 0x4001"}));
}

TEST_F(SimulationTest, OutputsLiveInTheSimulatedBoard) {
  // The shown results map output n to bit (n - 1) mod 32. So 33 sets 0x1, 0 sets 0x80000000, and
  // clearing 1 clears bit 0.
  EXPECT_EQ(_CRVN_SetOutput(33, 1), 1);  // the shift is taken modulo 32
  EXPECT_EQ(simulated().outputs.load(), 0x1u);
  EXPECT_EQ(_CRVN_SetOutput(0, 1), 1);
  EXPECT_EQ(simulated().outputs.load(), 0x80000001u);
  EXPECT_EQ(_CRVN_SetOutput(1, 0), 1);
  EXPECT_EQ(simulated().outputs.load(), 0x80000000u);
  EXPECT_EQ(_CRVN_SetOutputAll(0x1234), 1);
  int32_t bits = 0;
  EXPECT_EQ(_CRVN_GetOutputAll(&bits), 1);
  EXPECT_EQ(bits, 0x1234);
  EXPECT_TRUE(ui_.outputs.empty());  // no mirror without a send
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"SetOutput 33 to 1", "SetOutput 0 to 1", "SetOutput 1 to 0",
                                                     "SetOutputAll     1234"}));
}

// Buffer space and execution time have fixed answers. The value queries below leave their target
// untouched, and none of these calls is traced.
TEST_F(SimulationTest, QueriesAnswerTheirDocumentedValues) {
  int32_t v = -1;
  EXPECT_EQ(_CRVN_GetBufferStatus(&v), 1);
  EXPECT_EQ(v, 5000);
  EXPECT_EQ(_CRVN_GetExecTime(&v), 1);
  EXPECT_EQ(v, 1000);
  EXPECT_EQ(_CRVN_GetExecTime(nullptr), 1);
  v = -1;
  for (auto call : {+[](int32_t* p) { return _CRVN_GetOverrideValue(p); },
                    +[](int32_t* p) { return _CRVN_GetInputAll(p); }, +[](int32_t* p) { return _CRVN_GetInput(1, p); },
                    +[](int32_t* p) { return _CRVN_GetAnalog(1, p); }, +[](int32_t* p) { return _CRVN_ReadUserMem(1, p); },
                    +[](int32_t* p) { return _CRVN_ReadParameter(1, p); }}) {
    EXPECT_EQ(call(&v), 1);
    EXPECT_EQ(v, -1);  // unchanged
  }
  // buf[0] = 9 checks that the EEPROM, bit and SPI calls leave the buffer as it was.
  uint8_t buf[64] = {9};
  EXPECT_EQ(_CRVN_ReadEEPROM(0, 4, buf), 1);
  EXPECT_EQ(_CRVN_MBControl(1, buf), 1);
  EXPECT_EQ(_CRVN_ExtSPIControl(2, buf, buf), 1);
  EXPECT_EQ(buf[0], 9);
  EXPECT_TRUE(trace_lines().empty());
}

// A simulated console has nothing to read and reports no free space, so a
// caller never takes its own stale bytes for the board's answer.
TEST_F(SimulationTest, ConsoleTransfersClearTheAnswerBytes) {
  uint8_t buf[64] = {9, 7, 5};
  EXPECT_EQ(_CRVN_BasicControl(0, buf), 1);
  EXPECT_EQ(buf[0], 0);
  buf[0] = 2;
  buf[1] = 'a';
  buf[2] = 'b';
  // After a send, buf[0..1] carries free console space, high byte first, as with a board; here it
  // is 0.
  EXPECT_EQ(_CRVN_BasicControl(1, buf), 1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
  EXPECT_TRUE(nothing_written());
}

// ConfigPrompt, SetUSBSpeedMode and WriteEEPROM return 1 but add no trace line here. Connect and
// Disconnect are only traced, and the connection stays up.
TEST_F(SimulationTest, SettersAreTracedSendNothingAndLeaveTheConnectionAlone) {
  const uint8_t bytes[2] = {1, 2};
  EXPECT_EQ(_CRVN_ErrorReset(3), 1);
  EXPECT_EQ(_CRVN_SetOverrideValue(80), 1);
  EXPECT_EQ(_CRVN_SetAnalog(1, 2), 1);
  EXPECT_EQ(_CRVN_WriteUserMem(1, 2), 1);
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 2, bytes, 1, 100), 1);
  EXPECT_EQ(_CRVN_ConfigPrompt(1), 1);
  EXPECT_EQ(_CRVN_SetUSBSpeedMode(1), 1);
  EXPECT_EQ(_CRVN_PushPulsesData(bytes, 2, 0, nullptr), 1);
  EXPECT_EQ(_CRVN_SwitchToBootLoaderMode(1), 1);
  EXPECT_EQ(_CRVN_Connect(3), 1);
  EXPECT_EQ(_CRVN_Disconnect(), 1);
  EXPECT_TRUE(connected());
  EXPECT_TRUE(nothing_written());
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"ErrorReset 0x3", "SetOverrideValue 80", "SetAnalog N\xB0" "1 to 2",
                                                     "WriteUserMem N\xB0" "1 to 2", "Send Pulses data ",
                                                     "Switch to boot loader mode", "Connect", "Disconnect"}));
}

TEST_F(SimulationTest, WriteParameterStillCallsItsHookAndTraces) {
  // The hook replaces the value, and the trace shows both the requested 5 and the forced 9.
  hooks_.on_write_parameter = [](int32_t, int32_t) { return hooks::HookResult::ran(9.0); };
  EXPECT_EQ(_CRVN_WriteParameter(4, 5, 1, 100), 1);
  EXPECT_EQ(hooks_.calls, std::vector<std::string>{"WriteParameter 4 5"});
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                               "WriteParameter N\xB0" "4 = 5 (0x5), WaitCompletion=1",
                               "       FORCAGE PAR SCRIPT : WriteParameter N\xB0" "4 = 9 (0x9)"}));
  EXPECT_TRUE(nothing_written());
}

TEST_F(SimulationTest, VersionAndApplicationIdentifierNeedNoBoard) {
  // Neither call needs a board: the version is fixed, and the identifier is stored in
  // ApplicationId.
  EXPECT_EQ(_CRVN_GetDLLVersion(), 0x01030000);
  EXPECT_EQ(_CRVN_SetUserApplicationID(99), 1);
  EXPECT_EQ(ApplicationId.load(), 99);
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"SetUserApplication 99"});
}

}  // namespace
}  // namespace crvn::testing
