// The script-callable functions from a script's side: one table of calls
// with the boxes they show (caption and text) and the results they return,
// plus the windows, the status text and the registration in both states.
#include <string>
#include <vector>

#include "crvn2/events.h"
#include "script/script_host.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

struct CallRow {
  const char* code;
  bool simulate;                   // simulation mode on (board calls succeed)
  std::string results;             // what the chunk returns, "a,b,nil"
  std::vector<std::string> boxes;  // "caption | text"
};

const std::string kSE = " Script Error | ";
const std::string kSM = "Script Message | ";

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
    {"return CRVN_GetBoardStatus(1, 'abc')", true, "nil,nil", {kSM + "Parametre CRVN_GetBoardStatus invalide"}},
    {"return CRVN_GetBoardStatus(1, 2)", false, "nil,nil", {}},
    // Override and error reset
    {"CRVN_SetOverrideValue('x')", false, "", {"CRVN_SetOverrideValue" + kSE + "Override value invalide"}},
    {"CRVN_SetOverrideValue(50)", false, "", {"CRVN_SetOverrideValue" + kSE + "Erreur traitement CRVN_SetOverrideValue"}},
    {"CRVN_SetOverrideValue(50)", true, "", {}},
    {"CRVN_ErrorReset({})", false, "", {"CRVN_ErrorReset" + kSE + "Error to reset invalide"}},
    {"CRVN_ErrorReset(1)", false, "", {"CRVN_ErrorReset" + kSE + "Erreur traitement CRVN_ErrorReset"}},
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
    {"CRVN_SetCuttingSpeed('fast')", false, "", {"LUA_SetCuttingSpeed" + kSE + "Vitesse invalide"}},
    {"return type(CRVN_GetTickCount())", false, "number", {}},
    {"ShowTHCStatus() return HideTHCStatus()", false, "", {}},
};

class ScriptFunctionsTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    ScriptHostFixture::SetUp();
    load();  // no script: the states exist, no hook runs
  }
};

TEST_F(ScriptFunctionsTest, ArgumentsBoxesAndResults) {
  for (const CallRow& row : kCalls) {
    ui_.clear();
    _CRVN_SetSimulationMode(row.simulate ? 1 : 0);
    EXPECT_EQ(run(script::MainScriptState(), row.code), row.results) << row.code;
    EXPECT_EQ(box_texts(), row.boxes) << row.code;
    EXPECT_EQ(ScriptCallDepth.load(), 0) << row.code;
  }
  // The last CRVN_LockAxis locked X and Y.
  EXPECT_EQ(AxisEnableMask.load(), ~3u);
}

TEST_F(ScriptFunctionsTest, GetConfirmationAsksYesOrNo) {
  ui_.queue_answer(platform::kIdYes);
  EXPECT_EQ(run(script::MainScriptState(), "return GetConfirmation('Sure?')"), "1");
  ui_.queue_answer(platform::kIdNo);
  EXPECT_EQ(run(script::MainScriptState(), "return GetConfirmation({})"), "0");
  const auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Sure?");
  EXPECT_EQ(boxes[1].text, "Demande de confirmation");
  EXPECT_EQ(boxes[1].caption, "Confirmation");
  EXPECT_EQ(boxes[1].flags, platform::kMbYesNo | platform::kMbIconQuestion);
}

TEST_F(ScriptFunctionsTest, SetStatusKeeps255CharactersForMonitorsMemoAndTrace) {
  EXPECT_EQ(run(script::MainScriptState(), "SetStatus(string.rep('a', 300))"), "");
  const std::string kept(255, 'a');
  EXPECT_EQ(script::ScriptStatusText(), kept);
  EXPECT_EQ(ui_.memo(), std::vector<std::string>{kept});
  EXPECT_TRUE(TraceCapture::contains(kept));
  run(script::MainScriptState(), "SetStatus('100% %s')");
  EXPECT_EQ(script::ScriptStatusText(), "100% %s");
  EXPECT_TRUE(TraceCapture::contains("100% %s"));
}

TEST_F(ScriptFunctionsTest, CuttingDialogsReturnThirteenValuesOrThirteenNils) {
  lua_State* L = script::MainScriptState();
  const std::string nils = "nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil";
  EXPECT_EQ(run(L, "return PlasmaSettingDlg()"), nils);
  EXPECT_EQ(run(L, "return OxySettingDlg()"), nils);
  platform::CuttingDialogControls c;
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
  EXPECT_EQ(run(L, "return PlasmaSettingDlg()"), "3.5,0.8,1.5,25,1,0,0,1,0,-45,0,1,nil");
  c.thc_active = true;
  c.option3 = "";
  ui_.answer_dialogs_with(c);
  EXPECT_EQ(run(L, "return OxySettingDlg()"), "3.5,0.8,1.5,25,1,1,120,1,0,-45,0,1,0");
  EXPECT_EQ(ui_.dialog_kinds(),
            (std::vector<platform::CuttingDialogKind>{platform::CuttingDialogKind::kPlasma, platform::CuttingDialogKind::kOxyFuel,
                                                      platform::CuttingDialogKind::kPlasma,
                                                      platform::CuttingDialogKind::kOxyFuel}));
}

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
