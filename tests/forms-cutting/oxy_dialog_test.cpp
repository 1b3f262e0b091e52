// The oxy-fuel dialog as its user meets it: the valves and their closing
// order with the acetylene wait in virtual time, the igniter and the jogs
// through the fake board (also when a release is lost), the speed labels,
// the heating time's key, the machine file's guard, and the values a
// script gets.
#include <thread>

#include "core/runtime/lifecycle_hooks.h"
#include "core/runtime/startup.h"
#include "dialog_fixture.h"
#include "forms/cutting/oxy_setting_form.h"
#include "forms/cutting/plasma_setting_form.h"
#include "forms/dialogs.h"
#include "forms/runtime/forms_ui.h"
#include "script/lua_api.h"
#include "script/script_function_list.h"

namespace crvn::forms {
namespace {

class OxyDialogTest : public CuttingWindowTest {
 protected:
  OxyDialogTest() {
    WriteHostFile("CRVN2.INI",
                  "[OXYCOUPAGE]\r\nNoOutputBougie=10\r\nNoOutputEV1=1\r\nNoOutputEV2=2\r\nNoOutputEV3=12.9\r\n"
                  "NoOutputEV4=4\r\nNoOutputEV5=5\r\nNoOutputEV6=6\r\nNoOutputEV7=7\r\nNoOutputEV8=8\r\n"
                  "NoOutputEV9=9\r\n[OxyCuttingCondition]\r\nTPercageTChauffe=12\r\n");
  }
  // The board calls as "name arg arg ...".
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const auto& c : board_.calls()) {
      std::string line = c.name;
      for (int64_t a : c.args) line += " " + std::to_string(a);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(OxyDialogTest, ClosingAllValvesSendsTheAcetyleneFirstAndWaitsTwoSeconds) {
  TOxySettingForm d;
  d.CheckBoxEV[8]->UserClick();
  d.CheckBoxEV[2]->UserClick();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetOutput 9 1", "SetOutput 12 1"}));
  board_.clear_calls();
  size_t calls_at_wait = 0;
  int64_t waited = 0;
  ui_.clock().set_on_sleep([&](int64_t ms) {
    calls_at_wait = board_.calls().size();
    waited += ms;
  });
  d.BitBtnArretValves->UserClick();
  EXPECT_EQ(waited, 2000);
  EXPECT_EQ(calls_at_wait, 2u);  // EV9 off twice before the wait
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetOutput 9 0", "SetOutput 9 0", "SetOutput 1 0", "SetOutput 2 0",
                                               "SetOutput 12 0", "SetOutput 12 0", "SetOutput 4 0", "SetOutput 5 0",
                                               "SetOutput 6 0", "SetOutput 7 0", "SetOutput 8 0"}));
  for (CheckBox* b : d.CheckBoxEV) EXPECT_FALSE(b->Checked());

  // With EV9 closed the others go at once.
  board_.clear_calls();
  waited = 0;
  d.BitBtnArretValves->UserClick();
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(Calls().size(), 9u);
}

TEST_F(OxyDialogTest, JogsMoveWhileHeldAndStopWhenTheReleaseIsLost) {
  TOxySettingForm d;
  EXPECT_EQ(d.LabelVitesseXY->Caption(), "Vitesse XY = 10mm/s");
  EXPECT_EQ(d.LabelVitesseZ->Caption(), "Vitesse Z = 10mm/s");
  d.BtnXP->UserMouseDown(MouseButton::Left, kLeftBtn, 5, 5);
  d.BtnXP->UserMouseUp(MouseButton::Left, 0, 5, 5);
  d.TrackBarZSpeed->UserSetPosition(30);
  EXPECT_EQ(d.LabelVitesseZ->Caption(), "Vitesse Z = 30mm/s");
  d.BtnZDOWN->UserMouseDown(MouseButton::Right, kRightBtn, 5, 5);
  d.BtnZDOWN->UserMouseCaptureLost();  // another window took the mouse
  d.BtnZDOWN->UserMouseUp(MouseButton::Right, 0, 5, 5);  // a late release stops once more
  d.BtnYM->UserMouseDown(MouseButton::Left, kLeftBtn, 5, 5);
  d.UserDeactivate();
  d.BitBtnBougie->UserMouseDown(MouseButton::Left, kLeftBtn, 5, 5);
  d.Show();
  d.Hide();  // the window went away with the igniter held
  d.UserDeactivate();  // nothing held any more
  EXPECT_EQ(Calls(), (std::vector<std::string>{"MoveProfileAbsBuf 1 6400 192000 0 0 0 0", "SlowStopAllAndClear",
                                               "MoveProfileAbsBuf 4 19200 0 0 192000 0 0", "SlowStopAllAndClear",
                                               "SlowStopAllAndClear", "MoveProfileAbsBuf 2 6400 0 0 0 0 0",
                                               "SlowStopAllAndClear", "SetOutput 10 1", "SetOutput 10 0"}));
}

// The board calls made before the unload disconnected (the unload's thread
// writes them; the test reads them once that thread has ended).
const testing::FakeBoardApi* g_board = nullptr;
std::vector<std::string> g_calls_at_disconnect;
bool StillConnected() { return true; }
int32_t RecordDisconnect() {
  g_calls_at_disconnect.clear();
  for (const auto& c : g_board->calls()) g_calls_at_disconnect.push_back(c.name);
  return 1;
}

// The unload and the process exit alike.
class OxyDialogEndTest : public OxyDialogTest, public ::testing::WithParamInterface<int32_t (*)()> {};

TEST_P(OxyDialogEndTest, EndsTheDialogAsCancelledAndStopsAHeldJogBeforeDisconnecting) {
  LifecycleHooks& hooks = lifecycle_hooks();
  hooks = LifecycleHooks{};
  hooks.end_dialogs = &EndDialogs;
  hooks.is_connected = &StillConnected;
  hooks.disconnect = &RecordDisconnect;
  g_board = &board_;
  ASSERT_EQ(crvn::startup(), 1);
  std::thread unload;
  int32_t (*const end)() = GetParam();
  Drive([&](Form& f) {
    auto& d = dynamic_cast<TOxySettingForm&>(f);
    d.BtnXP->UserMouseDown(MouseButton::Left, kLeftBtn, 5, 5);
    unload = std::thread([end] { end(); });
    // The user holds the jog until the unload's cancel reaches this thread.
    for (int i = 0; i < 100 && d.ModalResult() == kMrNone; ++i) {
      ui_thread().wait_for_work(100);
      ui_.run_pending();
    }
  });
  platform::CuttingDialogControls c;
  c.pierce = "kept";
  EXPECT_EQ(RunCuttingDialog(platform::CuttingDialogKind::kOxyFuel, &c), kMrCancel);
  unload.join();
  lifecycle_hooks() = default_lifecycle_hooks();
  ResetUnloadForTesting();
  EXPECT_EQ(c.pierce, "kept");
  EXPECT_EQ(g_calls_at_disconnect, (std::vector<std::string>{"MoveProfileAbsBuf", "SlowStopAllAndClear"}));
  EXPECT_EQ(board_.calls().size(), 2u);  // nothing after the disconnect
}

INSTANTIATE_TEST_SUITE_P(UnloadAndExit, OxyDialogEndTest, ::testing::Values(&crvn::shutdown, &crvn::shutdown_for_exit));

TEST_F(OxyDialogTest, AScrewPitchOfZeroTakesTheDefaultWithOneWarning) {
  WriteHostFile("TARVEN.CNC", "[Machine]\r\nXAxisScrew=0\r\nYAxisPulses=abc\r\nXAxisPulses=4000\r\n");
  TOxySettingForm d;
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("XAxisScrew, YAxisPulses"), std::string::npos) << BoxTexts()[0];
  d.TrackBarXYSpeed->UserSetPosition(1);
  d.BtnXP->UserMouseDown(MouseButton::Left, kLeftBtn, 5, 5);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"MoveProfileAbsBuf 1 800 240000 0 0 0 0"}));  // 4000 / 5
}

TEST_F(OxyDialogTest, TheHeatingTimeIsReadFromItsOldKeyAndKeptUnderTChauffe) {
  {
    TOxySettingForm d;
    EXPECT_EQ(d.TChauffe->Text(), "12,0");
    EXPECT_FALSE(d.TChauffe->Visible());
    EXPECT_FALSE(d.GroupBox3->Visible());
    d.Close();
  }
  EXPECT_NE(ReadHostFile("CRVN2.INI").find("TChauffe=12\r\n"), std::string::npos);
  WriteHostFile("CRVN2.INI", ReadHostFile("CRVN2.INI") + "");
  TOxySettingForm again;
  EXPECT_EQ(again.TChauffe->Text(), "12,0");
}

TEST_F(OxyDialogTest, ValvesStayOpenWhenTheDialogCloses) {
  TOxySettingForm d;
  d.CheckBoxEV[0]->UserClick();
  board_.clear_calls();
  Drive([&](Form&) { d.m_CancelButton->UserClick(); });
  EXPECT_EQ(d.ShowModal(), kMrCancel);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(OxyDialogTest, AScriptGetsThirteenValuesOrNothing) {
  Drive([](Form& f) {
    auto& d = dynamic_cast<TOxySettingForm&>(f);
    d.Vitesse->UserType("22,5");
    d.HPercage->UserType("4");
    d.Intensite->UserType("7,9");
    d.m_OkButton->UserClick();
  });
  platform::CuttingDialogControls c;
  EXPECT_EQ(RunCuttingDialog(platform::CuttingDialogKind::kOxyFuel, &c), kMrOk);
  EXPECT_EQ(c.cut_speed, "22,5");
  EXPECT_EQ(c.pierce, "4");
  EXPECT_EQ(c.pierce_time, "12,0");  // TChauffe
  EXPECT_EQ(c.current, "7,9");
  EXPECT_EQ(c.arc_voltage, "145,0");
  EXPECT_FALSE(c.thc_active);

  // A speed the checks refuse: the dialog stays open and ends cancelled.
  Drive([](Form& f) {
    auto& d = dynamic_cast<TOxySettingForm&>(f);
    d.Vitesse->UserType("0");
    d.m_OkButton->UserClick();
  });
  platform::CuttingDialogControls untouched;
  untouched.pierce = "kept";
  EXPECT_EQ(RunCuttingDialog(platform::CuttingDialogKind::kOxyFuel, &untouched), kMrCancel);
  EXPECT_EQ(untouched.pierce, "kept");
  EXPECT_EQ(BoxTexts().back(), "Vitesse de coupe invalide (0.1<Vitesse<500)");
}

// The window calls of the scripts reach the dialogs; boxes are recorded.
class DialogUi : public platform::RecordingUi {
 public:
  int32_t run_cutting_dialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* c) override {
    return RunCuttingDialog(kind, c);
  }
};

// What PlasmaSettingDlg leaves on the stack of a script state.
std::vector<std::string> ScriptResults() {
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, script::LuaPlasmaSettingDlg);
  lua_call(L, 0, LUA_MULTRET);
  std::vector<std::string> out;
  for (int i = 1; i <= lua_gettop(L); ++i) {
    out.push_back(lua_isnil(L, i) ? "nil" : lua_tostring(L, i));
  }
  lua_close(L);
  return out;
}

TEST_F(CuttingWindowTest, APlasmaScriptGetsThirteenValuesOrThirteenNils) {
  DialogUi ui;
  platform::set_ui(&ui);
  Drive([](Form& f) {
    auto& d = dynamic_cast<TPlasmaSettingForm&>(f);
    d.HPercage->UserType("4,5");
    d.Vitesse->UserType("25");
    d.THCVoltage->UserType("99");  // THC off: handed out as 0.0
    d.Intensite->SetText("45,9");
    d.CheckBoxOption2->UserClick();
    d.m_OkButton->UserClick();
  });
  EXPECT_EQ(ScriptResults(), (std::vector<std::string>{"4.5", "0.5", "1.5", "25", "0", "0", "0", "0", "0", "45", "0",
                                                       "1", "0"}));
  Drive([](Form& f) { dynamic_cast<TPlasmaSettingForm&>(f).m_CancelButton->UserClick(); });
  EXPECT_EQ(ScriptResults(), std::vector<std::string>(13, "nil"));
  platform::set_ui(&boxes_);
}

}  // namespace
}  // namespace crvn::forms
