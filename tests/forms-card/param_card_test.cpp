// The parameter card against a fake board in virtual time: what "Envoyer"
// reads and writes, the failed reads it leaves alone, the board-lost rule
// of the refresh timer, the Status tab's updates, the version label and
// the card opened through its export.
#include "forms/param_card/param_card.h"

#include <gtest/gtest.h>

#include "crvn2/dialogs.h"
#include "fake_board_api.h"
#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/file_dialog.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "forms/controls/timer.h"
#include "forms/runtime/forms_ui.h"
#include "forms/frames/frame_io_display.h"
#include "forms/frames/frame_status.h"
#include "forms/library_windows.h"
#include "forms/param_card/param_card_layout.h"
#include "manual_ui.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/script_testing.h"
#include "temp_dir.h"

extern "C" {
#include <lauxlib.h>
}

namespace crvn::forms {
namespace {

// Index of the Status tab in PageControl1. Selecting it sets the refresh timer to 25 ms, and
// leaving it sets the timer to 250 ms.
constexpr int kStatusTab = 5;

// Each test starts from a card that has read every row of the map from the fake board, with the
// board's call log cleared so that counts start at zero.
class ParamCard : public ::testing::Test {
 protected:
  ParamCard() {
    // Message boxes go to the recorder so that tests can inspect them. The destructor clears this
    // so that no later test reaches a destroyed recorder.
    platform::set_ui(&boxes_);
    // Values that every control of the map can show.
    for (const ParamRow& row : ParameterMap()) board_.set_parameter(row.number, 1);
    // Packs two 3-bit fields: 4 in bits 0-2 and 3 in bits 3-5, giving 4 + 24 = 28. The first two
    // FDC action combos then show items 4 and 3.
    board_.set_parameter(124, 4 | 3 << 3);
    // Sets bits 0 and 15, so the sixteenth output's check box is checked and the second one is
    // not.
    board_.set_parameter(87, 0x8001);
    board_.set_dll_version(0x01030000);
    card_.ReadAllParameters();
    // Clears the log after the initial read so that each test counts only its own calls.
    board_.clear_calls();
  }
  ~ParamCard() override { platform::set_ui(nullptr); }

  // Collects the argument lists of WriteParameter calls in the order the board received them. The
  // first argument is the parameter number and the second is the value.
  std::vector<std::vector<int64_t>> Writes() const {
    std::vector<std::vector<int64_t>> out;
    for (const auto& call : board_.calls()) {
      if (call.name == "WriteParameter") out.push_back(call.args);
    }
    return out;
  }
  // Counts ReadParameter calls whose first argument is the given parameter number.
  int ReadsOf(int number) const {
    int n = 0;
    for (const auto& call : board_.calls()) n += call.name == "ReadParameter" && call.args[0] == number;
    return n;
  }
  // The name must exist in the card, because the result of find is used without a check.
  void Click(const std::string& name) { card_.find(name)->UserClick(); }
  ComboBox* Combo(const std::string& name) { return card_.find_as<ComboBox>(name); }

  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  platform::RecordingUi boxes_;
  TFormParamCard card_;
};

TEST_F(ParamCard, ReadingFillsTheControlsAndTheVersion) {
  EXPECT_EQ(card_.find("DLLVersion")->Caption(), "Corvane 2 DLL Version 1.3.0.0");
  // 89 is the number of rows in ParameterMap, which is one read per parameter.
  EXPECT_EQ(card_.ReadCount(), 89);
  EXPECT_EQ(Combo("ComboBoxFDCXAction")->ItemIndex(), 4);
  EXPECT_EQ(Combo("ComboBoxFDCYAction")->ItemIndex(), 3);
  EXPECT_TRUE(card_.find_as<CheckBox>("CheckBoxOut16SetReady")->Checked());
  EXPECT_FALSE(card_.find_as<CheckBox>("CheckBoxOut2SetReady")->Checked());
  // Parameter 101 holds 1, which the map shows as item 0, "4800".
  EXPECT_EQ(Combo("ComboBoxModbusSpeedCom")->Text(), "4800");
  // Parameter 128 holds 1, which selects item 1, "Non".
  EXPECT_EQ(Combo("ComboBoxResetPosLogiciel")->Text(), "Non");
}

TEST_F(ParamCard, SendingWithNothingChangedReadsEachParameterOnceAndWritesNothing) {
  // BitBtn1 is the "Envoyer" button.
  Click("BitBtn1");
  // Each parameter is read once and compared with its control. Because all of them match, no write
  // follows.
  EXPECT_EQ(board_.count("ReadParameter"), 89);
  EXPECT_TRUE(Writes().empty());
  // The progress bar counts one step per parameter, ends full, and is hidden again when the send
  // is done.
  EXPECT_EQ(card_.Progress()->Max(), 89);
  EXPECT_EQ(card_.Progress()->Position(), 89);
  EXPECT_FALSE(card_.Progress()->Visible());
}

TEST_F(ParamCard, SendingWritesWhatTheUserChangedWithItsCompletionWait) {
  // Item 7 sends value 7 for parameter 101.
  Combo("ComboBoxModbusSpeedCom")->UserSelect(7);  // "256000"
  // The Z action is the third 3-bit field of parameter 124, so item 2 adds 2 << 6 to the packed
  // value the board holds.
  Combo("ComboBoxFDCZAction")->UserSelect(2);
  card_.find_as<CheckBox>("CheckBoxBasicAuto")->UserClick();  // 1 -> unchecked
  Click("BitBtn1");
  // The writes come out in the map's write order, where 124 comes before 101 and 101 before 127.
  // Only the parameters whose value differs are written.
  EXPECT_EQ(Writes(), (std::vector<std::vector<int64_t>>{
                          {124, 4 | 3 << 3 | 2 << 6, 1, 100}, {101, 7, 1, 100}, {127, 0, 0, 100}}));
  // Checks the box again. The board now holds 0 from the previous send, so the next send writes 1
  // for parameter 127 and nothing else.
  card_.find_as<CheckBox>("CheckBoxBasicAuto")->UserClick();
  board_.clear_calls();
  Click("BitBtn1");
  EXPECT_EQ(Writes(), (std::vector<std::vector<int64_t>>{{127, 1, 1, 100}}));
}

TEST_F(ParamCard, AFailedReadIsNotWrittenBackUnlessTheUserChangesItsControl) {
  board_.set_parameter(86, 2);
  // Fails once, starting at the first call. Parameter 86 is the first row that ReadAllParameters
  // reads.
  board_.fail("ReadParameter", 0, 1);  // the first read: parameter 86
  card_.ReadAllParameters();
  EXPECT_EQ(Combo("Duplication")->ItemIndex(), 0) << "a parameter that cannot be read shows 0";
  board_.clear_calls();
  Click("BitBtn1");
  // Envoyer does not even read parameter 86, because its value was never known. The board keeps
  // its 2.
  EXPECT_EQ(ReadsOf(86), 0);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(board_.parameter(86), 2);

  // Once the user picks an item, the parameter is written like any other change.
  Combo("Duplication")->UserSelect(1);
  Click("BitBtn1");
  EXPECT_EQ(Writes(), (std::vector<std::vector<int64_t>>{{86, 1, 1, 100}}));
}

TEST_F(ParamCard, AControlWithNoSelectionWritesNothing) {
  // Parameter 98 maps value v to item v - 1, so 0 leaves the combo with no selection.
  board_.set_parameter(98, 0);  // asks for item -1
  card_.ReadAllParameters();
  EXPECT_EQ(Combo("ComboBoxLigneClavier")->ItemIndex(), -1);
  // Typed text that is not one of the items leaves parity (parameter 102) without a selection.
  Combo("ComboBoxModbusParity")->UserType("libre");
  board_.clear_calls();
  Click("BitBtn1");
  // A control without a selection is neither read nor written during Envoyer.
  EXPECT_EQ(ReadsOf(98), 0);
  EXPECT_EQ(ReadsOf(102), 0);
  EXPECT_TRUE(Writes().empty());
  card_.ReadAllParameters();
  // Parameter 102 still holds 1 on the board, and the read selects its item again.
  EXPECT_EQ(Combo("ComboBoxModbusParity")->Text(), "Impaire (Odd)") << "a read replaces typed text";
}

TEST_F(ParamCard, AWriteGoesOutWhenTheCurrentValueCannotBeRead) {
  // The board and the control both hold 1 for parameter 86. Because the read fails, the current
  // value is unknown, so the value is written anyway.
  board_.fail("ReadParameter", 0, 1);  // the first read of "Envoyer": parameter 86
  Click("BitBtn1");
  EXPECT_EQ(Writes(), (std::vector<std::vector<int64_t>>{{86, 1, 1, 100}}));
}

TEST_F(ParamCard, ALostBoardDisablesTheCardAndItsReturnReReadsOnce) {
  const char* const controls[] = {"BitBtn1", "BitBtnLoad", "BitBtnSave", "PageControl1"};
  // The first three status queries fail.
  board_.fail("GetBoardStatus", 0, 3);
  // The timer ticks every 25 ms here, and one failed query is enough to mark the board lost.
  // BoardLost is read through the class, not through the card.
  ui_.advance_ms(25);
  EXPECT_TRUE(TFormParamCard::BoardLost());
  for (const char* name : controls) EXPECT_FALSE(card_.find(name)->Enabled()) << name;
  // Two more failing ticks follow. A lost board triggers no reads.
  ui_.advance_ms(50);
  EXPECT_EQ(board_.count("ReadParameter"), 0);

  // The fourth tick answers. The card is enabled again and re-reads all 89 parameters once.
  ui_.advance_ms(25);  // answers again
  EXPECT_FALSE(TFormParamCard::BoardLost());
  for (const char* name : controls) EXPECT_TRUE(card_.find(name)->Enabled()) << name;
  EXPECT_EQ(board_.count("ReadParameter"), 89);
  // Four more ticks bring nothing more than status queries: 4 ticks in the first 100 ms plus 4
  // after gives 8.
  ui_.advance_ms(100);
  EXPECT_EQ(board_.count("ReadParameter"), 89);
  EXPECT_EQ(board_.count("GetBoardStatus"), 8);
}

TEST_F(ParamCard, TheStatusTabFollowsOnlyQueriesThatAnswered) {
  // Mask 0x40DE83: status, buffer, inputs, AIN1-4, matrix, encoder, extended status.
  const std::pair<int, int32_t> values[] = {{0, 0x80}, {1, 4000}, {7, 0x5}, {9, 100}, {10, 200}, {11, 300},
                                            {12, 2000}, {14, 9}, {15, -12}, {22, 0x400000}};
  // Sets the status fields that correspond to the bits of the mask.
  for (const auto& [bit, value] : values) board_.set_status(bit, value);
  board_.set_outputs(0x3);
  ui_.advance_ms(25);
  // Away from the Status tab, the outputs are not queried and the buffer label keeps its initial
  // text even though the board reports 4000.
  EXPECT_EQ(board_.count("GetOutputAll"), 0) << "not shown while another tab is active";
  EXPECT_EQ(card_.find("LabelBufferFree")->Caption(), "Buffer free = 8192");

  card_.PageControl1->UserSelectTab(kStatusTab);
  EXPECT_EQ(card_.RefreshTimer()->Interval(), 25);
  ui_.advance_ms(25);
  EXPECT_EQ(card_.find("LabelBufferFree")->Caption(), "Buffer = 4000");
  EXPECT_EQ(card_.find("LabelEncodeurPosition")->Caption(), "Encodeur = -12");
  EXPECT_EQ(card_.find("LabelClavierMatrice")->Caption(), "Matrice = 9");
  EXPECT_EQ(card_.find_as<ProgressBar>("AdvProgressAIN3")->Position(), 300);
  // AIN4 reports 2000 but the bar shows 1023, so the bar does not go past that value.
  EXPECT_EQ(card_.find_as<ProgressBar>("AdvProgressAIN4")->Position(), 1023);
  EXPECT_EQ(IOFrame(card_)->ShownInputs, 0x5u);
  EXPECT_EQ(IOFrame(card_)->ShownOutputs, 0x3u);
  EXPECT_EQ(StatusFrame(card_)->ShownStatusWord, 0x80u);
  EXPECT_EQ(StatusFrame(card_)->ShownExtStatusWord, 0x400000u);

  board_.set_status(1, 10);
  // This happens on the third status call, the next tick.
  board_.fail("GetBoardStatus", 2, 1);  // a short reply keeps the board present, carries nothing
  board_.clear_calls();
  ui_.advance_ms(25);
  // This is set after the tick, so the shown inputs could not reflect it in any case.
  board_.set_status(7, 0x6);
  // After a short reply, the outputs are not queried and every label keeps its earlier value, even
  // though buffer 10 is waiting on the board.
  EXPECT_EQ(board_.count("GetOutputAll"), 0);
  EXPECT_EQ(card_.find("LabelBufferFree")->Caption(), "Buffer = 4000");
  EXPECT_EQ(IOFrame(card_)->ShownInputs, 0x5u);
  EXPECT_FALSE(TFormParamCard::BoardLost());

  card_.PageControl1->UserSelectTab(0);
  // Leaving the Status tab slows the timer back to 250 ms.
  EXPECT_EQ(card_.RefreshTimer()->Interval(), 250);
}

TEST_F(ParamCard, ExportAndImportFailuresShowAMessage) {
  // Both the save dialog and the open dialog answer with a file in a folder that does not exist.
  SetFileDialogAnswerer([](FileDialog&) { return std::string("/no/such/folder/p.prm"); });
  Click("BitBtnSave");
  Click("BitBtnLoad");
  SetFileDialogAnswerer(nullptr);
  const auto boxes = boxes_.boxes();
  // There is one box for the failed export and one for the failed import.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Parametres Corvane");
  // The box text is CP1252, so é is the byte E9. The literal is split because "\xE9c" would read
  // the c as another hex digit.
  EXPECT_NE(boxes[0].text.find("Impossible d'\xE9" "crire"), std::string::npos);
  // A failed import writes nothing to the board.
  EXPECT_EQ(board_.count("WriteParameter"), 0);
}

TEST(ParamCardExport, OpensTheCardWithItsSettingsAfterReadingEveryParameter) {
  testing::ManualUi ui;
  testing::FakeBoardApi board;
  // StartWindows comes before the export that creates the card. Teardown destroys the card's
  // window, then stops windows, then leaves no UI installed.
  StartWindows();
  // The export shows the card after reading all 89 parameters.
  _CRVN_ParametersDlg(0, 0, 1, "");
  TFormParamCard* card = FormParamCard();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->Visible());
  EXPECT_EQ(board.count("ReadParameter"), 89);
  // Opened through the export, the card hides Save and Load but shows ButtonInterpBasic, and it
  // starts on the first tab.
  EXPECT_FALSE(card->find("BitBtnSave")->Visible());
  EXPECT_FALSE(card->find("BitBtnLoad")->Visible());
  EXPECT_TRUE(card->find("ButtonInterpBasic")->Visible());
  EXPECT_EQ(card->PageControl1->ActivePageIndex(), 0);
  card->UserClose();
  EXPECT_FALSE(card->Visible());
  platform::ui().destroy_window(platform::LibraryWindow::kParamCard);
  StopWindows();
  platform::set_ui(nullptr);
}

TEST(ParamCardScript, AScriptOpensTheCardWithEveryButton) {
  testing::ManualUi ui;
  testing::FakeBoardApi board;
  testing::TempDir host;
  // The script host gets a temporary folder. The folder is reset to empty at the end so that later
  // tests do not use it.
  platform::set_host_folder_for_tests(host.path());
  StartWindows();
  script::ScriptStartup(5);
  lua_State* L = script::MainScriptState();
  ASSERT_NE(L, nullptr);
  // luaL_dostring returns 0 on success. On failure, the error message is left on top of the stack,
  // and it is printed here.
  ASSERT_EQ(luaL_dostring(L, "CRVN_DialogParameters()"), 0) << lua_tostring(L, -1);
  TFormParamCard* card = FormParamCard();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->Visible());
  EXPECT_EQ(board.count("ReadParameter"), 89);
  // Opened from a script, the card shows all three buttons, unlike the export's card.
  for (const char* name : {"BitBtnSave", "BitBtnLoad", "ButtonInterpBasic"}) {
    EXPECT_TRUE(card->find(name)->Visible()) << name;
  }
  platform::ui().destroy_window(platform::LibraryWindow::kParamCard);
  StopWindows();
  // Resets the script host before the UI and the host folder it was started with.
  script::ResetScriptHostForTests();
  platform::set_ui(nullptr);
  platform::set_host_folder_for_tests("");
}

}  // namespace
}  // namespace crvn::forms
