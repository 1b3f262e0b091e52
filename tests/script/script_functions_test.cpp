// The script-callable functions from a script's side: one table of calls
// with the boxes they show (caption and text) and the results they return,
// plus the windows, the status text and the registration in both states.
#include <string>
#include <vector>

#include "board_emulator/board_model.h"
#include "core/motion/axis_offsets.h"
#include "crvn2/events.h"
#include "core/runtime/timer.h"
#include "emulated_boards.h"
#include "script/script_host.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

// One row of kCalls, run in order by ArgumentsBoxesAndResults: the row's simulation mode and
// connection flag are set, code runs in the main state, and its results, boxes and beeps are
// compared. Rows that leave connected and beeps out get false and 0.
struct CallRow {
  const char* code;
  bool simulate;                   // simulation mode on (board calls succeed)
  std::string results;             // what the chunk returns, "a,b,nil"
  std::vector<std::string> boxes;  // "caption | text"
  bool connected = false;          // the connection flag set (with no pipes open)
  // The count of beeps the UI port recorded for the row; only the failing CRVN_SetOutput row
  // expects one, and it shows no box.
  int beeps = 0;
};

// The leading space matters: a row builds its box as the function name plus kSE plus the text, so
// the caption reads like "CRVN_SetAnalog Script Error", while kSM rows have the bare caption
// "Script Message".
const std::string kSE = " Script Error | ";
const std::string kSM = "Script Message | ";

// All rows run in one state without a reset between them, so board and global state carry over
// from row to row. The last CRVN_LockAxis row leaves the axis mask that the test checks after the
// loop, and the CRVN_Unfreeze row comes right after a CRVN_FreezeBuf row.
const CallRow kCalls[] = {
    // Outputs, inputs, analog values
    {"return CRVN_SetOutputAll('x')", false, "", {"CRVN_SetOutputAll" + kSE + "Num\xE9ro d'entr\xE9" "e invalide"}},
    {"return CRVN_SetOutputAll(1)", false, "", {"CRVN_SetOutputAll" + kSE + "Erreur lors de l'appel CRVN_SetOutputAll"}},
    {"CRVN_SetOutputAll(0xFFFFFFFF) return CRVN_GetOutputAll()", true, "4294967295", {}},
    {"CRVN_SetOutputAll('0x10') return CRVN_GetOutputAll()", true, "16", {}},
    {"return CRVN_GetOutputAll()", false, "nil", {}},
    {"return CRVN_GetInput('x')", true, "nil", {}},
    {"return CRVN_GetInput(3)", true, "0", {}},
    {"return CRVN_GetInput(3)", false, "nil", {}},
    {"return CRVN_GetAnalog(1)", false, "nil", {}},
    // Parameters
    {"return CRVN_WriteParameter(1)", true, "", {kSM + "Erreur arguments CRVN_WriteParameter(NoParam, Value)"}},
    {"return CRVN_WriteParameter('a', 1)", true, "", {kSM + "Numero de param\xE8tre invalide"}},
    {"return CRVN_WriteParameter(1, {})", true, "", {kSM + "Valeru param\xE8tre invalide"}},
    {"return CRVN_WriteParameter(1, 2)", true, "", {}},
    {"return CRVN_ReadParameter()", true, "", {kSM + "Erreur arguments CRVN_ReadParameter(NoParam, Value)"}},
    {"return CRVN_ReadParameter('z')", true, "", {kSM + "Numero de param\xE8tre invalide CRVN_ReadParameter"}},
    {"return CRVN_ReadParameter(5)", false, "nil", {}},
    // Status: one result per argument
    {"return CRVN_GetBoardStatus()", true, "", {kSM + "Erreur arguments CRVN_GetBoardStatus(STATUS_BIT...)"}},
    {"return CRVN_GetBoardStatus(1, 2)", true, "0,5000", {}},
    {"return CRVN_GetBoardStatus('2')", true, "5000", {}},
    {"return CRVN_GetBoardStatus(4, 3, 0x4000, 2, 2)", true, "0,nil,nil,5000,5000", {}},
    {"return CRVN_GetBoardStatus(1, 'abc')", true, "", {kSM + "Parametre CRVN_GetBoardStatus invalide"}},
    {"return CRVN_GetBoardStatus('x')", true, "", {kSM + "Parametre CRVN_GetBoardStatus invalide"}},
    {"return CRVN_GetBoardStatus(1, 2)", false, "nil,nil", {}},
    // Override and error reset
    {"CRVN_SetOverrideValue('x')", false, "", {"CRVN_SetOverrideValue" + kSE + "Override value invalide"}},
    {"CRVN_SetOverrideValue(50)", false, "", {"CRVN_SetOverrideValue" + kSE + "Erreur traitement CRVN_SetOverrideValue"}},
    {"CRVN_SetOverrideValue(50)", true, "", {}},
    {"CRVN_ErrorReset({})", false, "", {"CRVN_ErrorReset" + kSE + "Error to reset invalide"}},
    {"CRVN_ErrorReset(1)", false, "", {"CRVN_ErrorReset" + kSE + "Erreur traitement CRVN_ErrorReset"}},
    // Single outputs: nothing at all while no board is connected
    {"CRVN_SetOutput('x', true)", true, "", {}},
    {"CRVN_SetOutput('x', true)", true, "", {"CRVN_SetOutput" + kSE + "Num\xE9ro de sortie invalide"}, true},
    {"CRVN_SetOutput(1, 1)", true, "", {"CRVN_SetOutput" + kSE + "Etat de sortie invalide (true ou false)"}, true},
    {"CRVN_SetOutput(1, true, 1)", true, "", {"CRVN_SetOutput" + kSE + "Indicateur de bufferisation invalide"}, true},
    {"CRVN_SetOutputAll(0) CRVN_SetOutput(33, true) return CRVN_GetOutputAll()", true, "1", {}, true},
    {"CRVN_SetOutputAll(0) CRVN_SetOutput(2, true, true, 'extra') return CRVN_GetOutputAll()", true, "2", {}, true},
    {"CRVN_SetOutput(2, false, false)", false, "", {}, true, 1},  // fails: a beep, no box
    // Analog outputs
    {"CRVN_SetAnalog('x', 1)", true, "", {"CRVN_SetAnalog" + kSE + "Num\xE9ro de sortie analogique invalide"}},
    {"CRVN_SetAnalog(1, {})", true, "", {"CRVN_SetAnalog" + kSE + "Valeur de sortie invalide"}},
    {"CRVN_SetAnalog(1, 512, 'b')", true, "", {"CRVN_SetAnalog" + kSE + "Indicateur de bufferisation invalide"}},
    {"CRVN_SetAnalog(1, 512, 1)", true, "", {}},
    {"CRVN_SetAnalog(1, 512, 0)", false, "", {"CRVN_SetAnalog" + kSE + "Erreur lors de l'appel CRVN_SetAnalog"}},
    // Waits
    {"CRVN_WaitBuf('x')", true, "", {"CRVN_WaitBuf" + kSE + "Valeur de temporisation invalide"}},
    {"CRVN_WaitBuf(5)", false, "", {}},  // the result is not checked
    {"CRVN_WaitInputStateBuf(3, 0)", true, "", {kSM + "Erreur arguments CRVN_WaitInputStateBuf(Input, State, timeout)"}},
    {"CRVN_WaitInputStateBuf('a', 0, 100)", true, "", {kSM + "Numero d'entr\xE9" "e invalide invalide"}},
    {"CRVN_WaitInputStateBuf(3, 'b', 100)", true, "", {kSM + "Valeur \xE9tat invalide"}},
    {"CRVN_WaitInputStateBuf(3, 0, {})", true, "", {kSM + "Valeur TimeOut invalide"}},
    {"CRVN_WaitInputStateBuf(3, 0, 100, true, 7)", true, "", {}},
    // Moves
    {"CRVN_MoveSpeedAbsLocalBuf(3, 1000)", true, "", {kSM + "Erreur arguments CRVN_MoveSpeedAbsLocalBuf"}},
    {"CRVN_MoveSpeedAbsLocalBuf('a', 1000, 10)", true, "", {kSM + "Axes invalides"}},
    {"CRVN_MoveSpeedAbsLocalBuf(3, 's', 10)", true, "", {kSM + "Speed invalide"}},
    {"CRVN_MoveSpeedAbsLocalBuf(2, 1000)", true, "", {kSM + "Erreur arguments CRVN_MoveSpeedAbsLocalBuf"}},
    {"CRVN_MoveSpeedAbsLocalBuf(2, 1000, nil, 5)", true, "", {kSM + "Destination X invalide"}},
    {"CRVN_MoveSpeedAbsLocalBuf(3, 1000, 10)", true, "", {kSM + "Coordonn\xE9" "e Y attendue mais non trouv\xE9" "e"}},
    {"CRVN_MoveSpeedAbsLocalBuf(0x1D, 1000, 10, 'y', 1, 2)", true, "",
     {kSM + "Coordonn\xE9" "e B attendue mais non trouv\xE9" "e"}},
    {"CRVN_MoveSpeedAbsLocalBuf(1, 1000, 10)", true, "", {}},
    {"CRVN_MoveSpeedAbsLocalBuf(1, 1000, 10)", false, "", {kSM + "Erreur traitement CRVN_MoveSpeedAbsLocalBuf"}},
    {"CRVN_MoveProfileAbsBuf(1, 2)", true, "", {kSM + "Erreur arguments CRVN_MoveProfileAbsBuf"}},
    {"CRVN_MoveProfileAbsBuf(4, 1000, 0, nil, -5)", true, "", {}},
    {"CRVN_MoveProfileAbsBuf(4, 1000, 0, nil, -5)", false, "", {kSM + "Erreur traitement CRVN_MoveProfileAbsBuf"}},
    // Probe
    {"return CRVN_Probe(1)", true, "nil", {kSM + "Erreur arguments CRVN_Probe(...)"}},
    {"return CRVN_Probe('a', 1, 1, 1, 1, 1, 1, 1, 1, true)", true, "nil", {"CRVN_Probe" + kSE + "Axe invalide"}},
    {"return CRVN_Probe(1, 1, 1, 1, 1, 1, 1, 1, 'd', true)", true, "nil", {"CRVN_Probe" + kSE + "Decel limite invalide"}},
    {"return CRVN_Probe(1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", true, "nil",
     {"CRVN_Probe" + kSE + "Indicateur Attente de retour invalide"}},
    {"return CRVN_Probe(4, 0, 3, 1, 1000, 500, 100, 10, 10, false)", true, "1", {}},
    {"return CRVN_Probe(4, 0, 3, 1, 1000, 500, 100, 10, 10, true)", true, "0", {}},
    {"return CRVN_Probe(4, 0, 3, 1, 1000, 500, 100, 10, 10, false)", false, "0", {"Erreur | Erreur interne Probe"}},
    // Buffer, torch height, override, stops
    {"CRVN_FreezeBuf()", false, "", {"CRVN_FreezeBuf" + kSE + "Erreur traitement CRVN_FreezeBuf"}},
    {"CRVN_Unfreeze()", false, "", {"CRVN_Unfreeze" + kSE + "Erreur traitement CRVN_Unfreeze"}},  // still frozen
    {"CRVN_FreezeBuf() CRVN_Unfreeze()", true, "", {}},
    {"CRVN_SetTHCTarget('x')", true, "", {"CRVN_SetTHCTarget" + kSE + "THC Target invalide"}},
    {"CRVN_SetTHCTarget(500)", false, "", {"CRVN_SetTHCTarget" + kSE + "Erreur traitement CRVN_SetTHCTarget"}},
    {"CRVN_SetTHCState(1)", true, "", {kSM + "Etat THC invalide"}},
    {"CRVN_SetTHCState(true, true)", true, "", {}},
    {"CRVN_SetOverrideStateBuf('x')", true, "", {"CRVN_SetOverrideStateBuf" + kSE + "Override state invalide"}},
    {"CRVN_SetOverrideStateBuf(1)", false, "",
     {"CRVN_SetOverrideStateBuf" + kSE + "Erreur traitement CRVN_SetOverrideStateBuf"}},
    {"CRVN_SlowStopAllAndClear()", false, "", {}},
    {"CRVN_LockBoard()", false, "", {"CRVN_LockBoard" + kSE + "Erreur traitement CRVN_LockBoard"}},
    {"CRVN_LockBoard()", true, "", {}},
    // Axis lock
    {"CRVN_LockAxis('x')", false, "", {"CRVN_LockAxis" + kSE + "Num\xE9ro d'axe \xE0 v\xE9rouiller invalide"}},
    {"CRVN_LockAxis(3) return CRVN_EventProcessing()", false, "13107", {}},
    // Boxes: script texts are shown as they are, never as formats
    {"MessageBox('50%s %n done')", false, "", {kSM + "50%s %n done"}},
    {"MessageBox(12)", false, "", {kSM + "12"}},
    {"MessageBox({})", false, "", {kSM}},
    {"SetStatus()", false, "", {kSM + "Erreur arguments SetStatus(Message)"}},
    {"SetStatus('a', 'b')", false, "", {kSM + "Erreur arguments SetStatus(Message)"}},
    // Sequence values
    {"return CRVN_EventProcessing()", false, "13107", {}},
    {"return CRVN_GetZParams(10), CRVN_GetZParams(-1), CRVN_GetZParams('x'), CRVN_GetZParams(0)", false,
     "nil,nil,nil,0", {}},
    // Not a number, nor a value that wraps to an index.
    {"return CRVN_GetZParams(0/0), CRVN_GetZParams(math.huge), CRVN_GetZParams(2^32), CRVN_GetZParams(9.4)", false,
     "nil,nil,nil,0", {}},
    {"CRVN_SetCuttingSpeed('fast')", false, "", {"LUA_SetCuttingSpeed" + kSE + "Vitesse invalide"}},
    {"return type(CRVN_GetTickCount())", false, "number", {}},
    {"ShowTHCStatus() return HideTHCStatus()", false, "", {}},
};

// Every test here starts with both script states created but with no script file, so no hook runs
// and MainScriptState can be used directly through run without the named lock.
class ScriptFunctionsTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    ScriptHostFixture::SetUp();
    load();  // no script: the states exist, no hook runs
  }
};

// Each row starts from an empty box list, and the row's code is streamed into every expectation so
// that a failure names the row.
TEST_F(ScriptFunctionsTest, ArgumentsBoxesAndResults) {
  for (const CallRow& row : kCalls) {
    ui_.clear();
    // With simulation off and no board, the board calls fail, which is what the rows with "Erreur
    // traitement" or "Erreur lors de l'appel" boxes rely on.
    _CRVN_SetSimulationMode(row.simulate ? 1 : 0);
    Connected.store(row.connected ? 1 : 0);
    EXPECT_EQ(run(script::MainScriptState(), row.code), row.results) << row.code;
    EXPECT_EQ(box_texts(), row.boxes) << row.code;
    EXPECT_EQ(ui_.beeps(), row.beeps) << row.code;
    // Every script function must leave ScriptCallDepth balanced on every path, including its
    // argument errors, or later hook calls would be reported busy.
    EXPECT_EQ(ScriptCallDepth.load(), 0) << row.code;
  }
  Connected.store(0);
  // The last CRVN_LockAxis locked X and Y.
  EXPECT_EQ(AxisEnableMask.load(), ~3u);
}

// Checks that each of the 40 listed names is a function in the globals of both the main state and
// the timer state.
TEST_F(ScriptFunctionsTest, EveryFunctionIsRegisteredInBothStates) {
  const std::string names =
      "'CRVN_SetOutputAll', 'CRVN_GetOutputAll', 'CRVN_SetOutput', 'CRVN_GetInput', 'CRVN_GetAnalog',"
      "'CRVN_SetAnalog', 'CRVN_WaitBuf', 'CRVN_WaitInputStateBuf', 'CRVN_MoveProfileAbsBuf',"
      "'CRVN_MoveSpeedAbsLocalBuf', 'CRVN_WriteParameter', 'CRVN_ReadParameter', 'CRVN_GetBoardStatus',"
      "'CRVN_Probe', 'CRVN_Unfreeze', 'CRVN_FreezeBuf', 'CRVN_FlushLocalBuf', 'CRVN_SetTHCTarget',"
      "'CRVN_SetTHCState', 'CRVN_SetOverrideStateBuf', 'CRVN_SetOverrideValue', 'CRVN_ErrorReset',"
      "'CRVN_SlowStopAllAndClear', 'CRVN_LockBoard', 'CRVN_LockAxis', 'CRVN_SetOffset', 'CRVN_ResetOffset',"
      "'MessageBox', 'GetConfirmation', 'SetStatus', 'PlasmaSettingDlg', 'OxySettingDlg', 'CRVN_Parameters',"
      "'CRVN_DialogParameters', 'ShowTHCStatus', 'HideTHCStatus', 'CRVN_EventProcessing', 'CRVN_GetZParams',"
      "'CRVN_SetCuttingSpeed', 'CRVN_GetTickCount'";
  // The chunk counts only names whose global is a function, so a name registered as another type
  // or not at all lowers the count below 40.
  const std::string count = "local n = 0 for _, f in ipairs({" + names +
                            "}) do if type(_G[f]) == 'function' then n = n + 1 end end return n";
  EXPECT_EQ(run(script::MainScriptState(), count), "40");
  // The timer state gets the same functions as the main state, so timer scripts can make the same
  // calls.
  EXPECT_EQ(run(script::TimerScriptState(), count), "40");
}

// Reads the effect of buffered and direct writes and of the offset calls from the trace capture
// and from AxisOffsets.
TEST_F(ScriptFunctionsTest, BufferedAndDirectWritesAndOffsetsAsTraced) {
  _CRVN_SetSimulationMode(1);
  lua_State* L = script::MainScriptState();
  // A buffered flag of 0 takes the direct path, traced as "SetAnalog"; a flag of 1 takes the
  // buffered path, traced as "SetAnalogBuf".
  run(L, "CRVN_SetAnalog(1, 512, 0) CRVN_SetAnalog(1, 512, 1)");
  EXPECT_TRUE(TraceCapture::contains("SetAnalog N\xB0" "1 to 512"));
  EXPECT_TRUE(TraceCapture::contains("SetAnalogBuf N\xB0" "1 to 512"));
  // Given one argument, SetOffset puts it in the first offset and zeroes the other four, as the
  // trace of five values shows.
  run(L, "CRVN_SetOffset(5)");
  EXPECT_TRUE(TraceCapture::contains("SetOffset 5 0 0 0 0"));
  EXPECT_EQ((std::vector<int32_t>{AxisOffsets[0], AxisOffsets[1], AxisOffsets[2], AxisOffsets[3], AxisOffsets[4]}),
            (std::vector<int32_t>{5, 0, 0, 0, 0}));
  // An argument that is not a number (here 'a' and {}) counts as 0, and fractions are rounded: 1.5
  // gives 2 and -2.5 gives -2, so halves go to the even neighbour, and 7 stays 7.
  run(L, "CRVN_SetOffset('a', 1.5, {}, -2.5, 7)");
  EXPECT_EQ((std::vector<int32_t>{AxisOffsets[0], AxisOffsets[1], AxisOffsets[2], AxisOffsets[3], AxisOffsets[4]}),
            (std::vector<int32_t>{0, 2, 0, -2, 7}));
  // After the reset the last offset, 7 before, reads 0.
  run(L, "CRVN_ResetOffset()");
  EXPECT_TRUE(TraceCapture::contains("Reset Axis offset"));
  EXPECT_EQ(AxisOffsets[4].load(), 0);
}

// The buffered flag of CRVN_SetOutput is read whenever it is a boolean,
// whatever follows it; only a call of exactly three arguments has it checked.
TEST_F(ScriptFunctionsTest, SetOutputReadsItsBufferedFlagWheneverItIsThere) {
  // Both simulation and the connection flag are needed, because CRVN_SetOutput does nothing at all
  // while no board is connected.
  _CRVN_SetSimulationMode(1);
  Connected.store(1);
  struct Row {
    const char* code;
    bool buffered;
  } rows[] = {
      {"CRVN_SetOutput(2, true)", false},
      {"CRVN_SetOutput(2, true, false)", false},
      {"CRVN_SetOutput(2, true, true)", true},
      {"CRVN_SetOutput(2, true, true, 'extra')", true},
      {"CRVN_SetOutput(2, true, false, 'extra')", false},
      {"CRVN_SetOutput(2, true, 1, 'extra')", false},
  };
  // The trace is cleared per row so that contains sees only the line written by this row's call.
  for (const Row& r : rows) {
    TraceCapture::clear();
    EXPECT_EQ(run(script::MainScriptState(), r.code), "") << r.code;
    // Only a boolean true as the third argument yields the buffered trace line; false, or the
    // non-boolean 1 followed by 'extra', takes the direct path without a box.
    EXPECT_EQ(TraceCapture::contains("SetOutputBuf N\xB0" "2 to 1"), r.buffered) << r.code;
  }
  Connected.store(0);
  // The streamed message is only built when the expectation fails, that is when there is at least
  // one box, so indexing [0] names the first unexpected box.
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
}

// What a script passes arrives in the command's own fields on the wire of
// an emulated board: optional flags count 0, a coordinate of an axis the
// mask leaves out is not sent, and Y, Z, A, B keep their places.
TEST_F(ScriptFunctionsTest, ArgumentsReachTheirFieldsOnTheWire) {
  // Locals are destroyed in reverse order, so declaring the model before boards keeps it alive
  // until the board that calls it is gone.
  emu::BoardModel model;  // outlives the board that calls it
  EmulatedBoards boards;
  boards.add("board0", &model);
  // _CRVN_Connect returns 1 on success; the rows below need a connected emulated board to reach
  // its log.
  ASSERT_EQ(_CRVN_Connect(0), 1);
  const struct {
    const char* code;
    const char* logged;  // the board's decoded line
  } rows[] = {
      {"CRVN_WaitInputStateBuf(3, 0, 100)", "WaitInputStateBuf input=3 state=0 timeout=100 option1=0 option2=0"},
      {"CRVN_WaitInputStateBuf(3, 1, 250, true, 7)",
       "WaitInputStateBuf input=3 state=1 timeout=250 option1=1 option2=0"},
      {"CRVN_MoveSpeedAbsLocalBuf(1, 1000, 10)", "MoveSpeedAbsBuf mask=0x1 X=10 speed=1000"},
      {"CRVN_MoveProfileAbsBuf(0x1E, 500, 99, 1, 2, 3, 4)",
       "MoveProfileAbsBuf mask=0x1E B=4 A=3 Z=2 Y=1 speed=500"},
      {"CRVN_SetAnalog(2, 512, 1)", "SetAnalogBuf output=2 value=512"},
      {"CRVN_SetOutput(4, true, true)", "SetOutputBuf output=4 state=1"},
      {"CRVN_SetTHCState(true, true)", "SetTHCStateBuf state=1 second=1"},
  };
  // The log size is taken before each call so that the wait below finishes only once this call's
  // own line has arrived.
  for (const auto& r : rows) {
    const size_t before = model.log().size();
    EXPECT_EQ(run(script::MainScriptState(), r.code), "") << r.code;
    // The board's thread takes the write in on its own time.
    ASSERT_TRUE(eventually([&] { return model.log().size() > before; })) << r.code;
    // For mask 0x1E (bits Y, Z, A, B set, X clear) the X value 99 is not sent, and 1, 2, 3, 4 land
    // in Y, Z, A and B in that order.
    EXPECT_EQ(model.log().back(), r.logged) << r.code;
  }
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  // Disconnecting before boards and model go out of scope stops the board traffic first.
  EXPECT_EQ(_CRVN_Disconnect(), 1);
}

// A script's parameter number outside 0 to 65535 (also one that would wrap
// into the field when made 32-bit, and NaN or an infinity) reaches no
// parameter: nothing is sent, the write does nothing and the read gives
// nil; a number that rounds into the field goes through.
TEST_F(ScriptFunctionsTest, ParameterNumbersOutsideTheFieldReachNoParameter) {
  global_timer().Init(false);  // the script's write waits for its completion
  emu::BoardModel model;  // outlives the board that calls it
  EmulatedBoards boards;
  boards.add("board0", &model);
  ASSERT_EQ(_CRVN_Connect(0), 1);
  lua_State* L = script::MainScriptState();
  // Each value fails on its own ground: 65536 and 70000 are above the field, -0.6 rounds to -1,
  // 65535.6 rounds to 65536, 2^32 and 2^32+1 would wrap to 0 and 1 as 32-bit values, the quoted
  // text is the numeric form of 2^32, and the last three are NaN and the two infinities.
  for (const char* n : {"65536", "70000", "-1", "-0.6", "65535.6", "4294967296", "4294967297", "'4294967296'",
                        "0/0", "1/0", "-1/0"}) {
    // SCOPED_TRACE adds the tested number to every failure inside this iteration.
    SCOPED_TRACE(n);
    EXPECT_EQ(run(L, std::string("return CRVN_WriteParameter(") + n + ", 9)"), "");
    // A rejected read gives nil rather than a value read from some other parameter.
    EXPECT_EQ(run(L, std::string("return CRVN_ReadParameter(") + n + ")"), "nil");
  }
  // 65535.4 rounds to 65535 and -0.4 rounds to 0, so both writes go through, as the log below
  // shows with number=65535 and number=0.
  EXPECT_EQ(run(L, "return CRVN_WriteParameter(65535.4, 9)"), "");
  EXPECT_EQ(run(L, "return CRVN_WriteParameter(-0.4, 8)"), "");
  // Answered once everything sent before it is in the log.
  EXPECT_EQ(run(L, "return CRVN_ReadParameter(65535)"), "9");
  // Only lines that name a parameter are kept, so the three expected lines prove that none of the
  // eleven rejected numbers reached the wire.
  std::vector<std::string> parameter_lines;
  for (const std::string& line : model.log())
    if (line.find("Parameter") != std::string::npos) parameter_lines.push_back(line);
  EXPECT_EQ(parameter_lines, (std::vector<std::string>{"WriteParameter number=65535 value=9",
                                                       "WriteParameter number=0 value=8",
                                                       "ReadParameter number=65535"}));
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  EXPECT_EQ(_CRVN_Disconnect(), 1);
}

// The queued answers are taken in order, one per box: Yes gives 1 and No gives 0.
TEST_F(ScriptFunctionsTest, GetConfirmationAsksYesOrNo) {
  ui_.queue_answer(platform::kIdYes);
  EXPECT_EQ(run(script::MainScriptState(), "return GetConfirmation('Sure?')"), "1");
  ui_.queue_answer(platform::kIdNo);
  // A question that is not a string is replaced by the default text "Demande de confirmation"
  // under the caption "Confirmation".
  EXPECT_EQ(run(script::MainScriptState(), "return GetConfirmation({})"), "0");
  const auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Sure?");
  EXPECT_EQ(boxes[1].text, "Demande de confirmation");
  EXPECT_EQ(boxes[1].caption, "Confirmation");
  // The box asks yes or no with the question icon, so the queued kIdYes and kIdNo are answers it
  // can get.
  EXPECT_EQ(boxes[1].flags, platform::kMbYesNo | platform::kMbIconQuestion);
}

// A 300-character status is cut to 255 in all three places it goes: the status text, the memo line
// and the trace.
TEST_F(ScriptFunctionsTest, SetStatusKeeps255CharactersForMonitorsMemoAndTrace) {
  EXPECT_EQ(run(script::MainScriptState(), "SetStatus(string.rep('a', 300))"), "");
  const std::string kept(255, 'a');
  EXPECT_EQ(script::ScriptStatusText(), kept);
  EXPECT_EQ(ui_.memo(), std::vector<std::string>{kept});
  EXPECT_TRUE(TraceCapture::contains(kept));
  // Percent signs are kept literally, since the text is never used as a format.
  run(script::MainScriptState(), "SetStatus('100% %s')");
  EXPECT_EQ(script::ScriptStatusText(), "100% %s");
  EXPECT_TRUE(TraceCapture::contains("100% %s"));
}

// With no answer queued the dialogs return Cancel, and each call then returns thirteen nils
// instead of values.
TEST_F(ScriptFunctionsTest, CuttingDialogsReturnThirteenValuesOrThirteenNils) {
  lua_State* L = script::MainScriptState();
  const std::string nils = "nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil";
  EXPECT_EQ(run(L, "return PlasmaSettingDlg()"), nils);
  EXPECT_EQ(run(L, "return OxySettingDlg()"), nils);
  platform::CuttingDialogControls c;
  // How the texts convert: "3,5" gives 3.5 (a comma as the decimal mark), "0.8 ; s" keeps its
  // leading number 0.8, " 1.5 " is trimmed to 1.5, and "-45.9" gives -45, cut toward zero.
  c.pierce = "3,5";
  c.pierce_time = "0.8 ; s";
  c.cut_height = " 1.5 ";
  c.cut_speed = "25";
  c.single_probing = true;
  c.thc_active = false;
  c.arc_voltage = "120";  // ignored with THC off
  c.torch_return_check = true;
  c.test_run = false;
  c.current = "-45.9";
  c.option1 = false;
  c.option2 = true;
  c.option3 = "not a number";
  ui_.answer_dialogs_with(c);
  // With THC off the seventh value is 0 instead of the 120 entered, booleans become 1 and 0, and
  // the unreadable option3 gives a trailing nil.
  EXPECT_EQ(run(L, "return PlasmaSettingDlg()"), "3.5,0.8,1.5,25,1,0,0,1,0,-45,0,1,nil");
  c.thc_active = true;
  c.option3 = "";
  ui_.answer_dialogs_with(c);
  // With THC on the arc voltage 120 comes through, and an empty option3 gives 0 rather than nil.
  EXPECT_EQ(run(L, "return OxySettingDlg()"), "3.5,0.8,1.5,25,1,1,120,1,0,-45,0,1,0");
  // Each dialog kind is recorded, including the two calls cancelled at the start, so four entries
  // alternate plasma and oxy-fuel.
  EXPECT_EQ(ui_.dialog_kinds(),
            (std::vector<platform::CuttingDialogKind>{platform::CuttingDialogKind::kPlasma, platform::CuttingDialogKind::kOxyFuel,
                                                      platform::CuttingDialogKind::kPlasma,
                                                      platform::CuttingDialogKind::kOxyFuel}));
}

// CRVN_Parameters opens the card with the flags 0, 0, 1 and CRVN_DialogParameters with 1, 1, 1 and
// no file. Each Show or Hide call reaches the port, so hiding twice counts two.
TEST_F(ScriptFunctionsTest, ParameterCardAndThcWindowGoThroughTheUiPort) {
  lua_State* L = script::MainScriptState();
  run(L, "CRVN_Parameters() CRVN_DialogParameters() ShowTHCStatus() HideTHCStatus() HideTHCStatus()");
  const auto cards = ui_.cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ((std::vector<int32_t>{cards[0].show_export, cards[0].show_import, cards[0].show_interp}),
            (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ((std::vector<int32_t>{cards[1].show_export, cards[1].show_import, cards[1].show_interp}),
            (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(cards[1].file, "");
  EXPECT_EQ(ui_.thc_shows(), 1);
  EXPECT_EQ(ui_.thc_hides(), 2);
}

}  // namespace
}  // namespace crvn::testing
