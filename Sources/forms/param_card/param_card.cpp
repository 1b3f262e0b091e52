// The parameter card's window model: reading and writing the mapped
// parameters, the refresh timer with the board-lost rule, the Status tab's
// bars and labels, and the parameter-file buttons.
#include "forms/param_card/param_card.h"

#include <cstdlib>

#include "crvn2/dialogs.h"
#include "forms/board_api.h"
#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/file_dialog.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "forms/controls/timer.h"
#include "forms/eeprom/eeprom_values.h"
#include "forms/frames/frame_io_display.h"
#include "forms/frames/frame_status.h"
#include "forms/param_card/param_card_layout.h"
#include "forms/param_card/param_file.h"
#include "forms/runtime/forms_ui.h"
#include "forms/support/cp1252.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

constexpr const char kCaption[] = "Parametres Corvane";
// Index of the Status page, the last of the six tabs named in TakeTabPictures.
constexpr int kStatusTab = 5;
constexpr int kWriteTimeoutMs = 100;

// Set when a status query of the refresh timer returns 0, cleared by the
// first one that answers again.
bool board_lost = false;

// Adapts the progress bar to the parameter-file progress interface; each Step advances the bar by
// one from its current position.
class BarProgress : public ParamFileProgress {
 public:
  explicit BarProgress(ProgressBar* bar) : bar_(bar) {}
  void Reset(int maximum) override {
    bar_->SetRange(0, maximum);
    bar_->SetPosition(0);
  }
  void SetVisible(bool visible) override { bar_->SetVisible(visible); }
  void Step() override { bar_->SetPosition(bar_->Position() + 1); }

 private:
  ProgressBar* bar_;
};

std::string VersionText(int32_t version) {
  const auto v = static_cast<uint32_t>(version);
  return "Corvane 2 DLL Version " + std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
         std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

// The caption is rewritten only when the value differs from the cached one, which avoids redrawing
// on every timer tick.
void SetLabelIfChanged(Control* label, int32_t value, int32_t& last, const char* prefix) {
  if (value == last) return;
  last = value;
  label->SetCaption(prefix + std::to_string(value));
}

}  // namespace

TFormParamCard::TFormParamCard() : Form("TFormParamCard", "FormParamCard") {
  SetCaption(kCaption);
  // The layout must exist before the find_as look-ups and BindEvents, which find controls by name.
  BuildParamCardLayout(*this);
  PageControl1 = find_as<PageControl>("PageControl1");
  progress_ = find_as<ProgressBar>("ProgressBar1");
  timer_ = add<Timer>("Timer1", kStatusTabMs, true);
  save_dialog_ = add<FileDialog>("SaveDialog1", FileDialogKind::Save);
  save_dialog_->SetFilter("Corvane parameters file|*.prm");
  save_dialog_->SetDefaultExt("prm");
  open_dialog_ = add<FileDialog>("OpenDialog1", FileDialogKind::Open);
  open_dialog_->SetFilter("Corvane parameters files|*.prm");
  open_dialog_->SetDefaultExt("prm");
  BindEvents();
}

// Switching the timer off first stops further OnTimer calls while the form is torn down.
TFormParamCard::~TFormParamCard() { timer_->SetEnabled(false); }

void TFormParamCard::BindEvents() {
  find("BitBtn1")->OnClick = [this](Control&) { BitBtn1Click(); };
  find("BitBtn2")->OnClick = [this](Control&) { Close(); };
  find("BitBtnSave")->OnClick = [this](Control&) { BitBtnSaveClick(); };
  find("BitBtnLoad")->OnClick = [this](Control&) { BitBtnLoadClick(); };
  find("ButtonInterpBasic")->OnClick = [](Control&) { _CRVN_BasicControlDlg(); };
  CheckBox* on_top = find_as<CheckBox>("CheckBoxStayOnTop");
  on_top->OnClick = [this, on_top](Control&) { SetStayOnTop(on_top->Checked()); };
  // The status tab is refreshed at kStatusTabMs and the other tabs at kOtherTabMs.
  PageControl1->OnChange = [this](Control&) {
    timer_->SetInterval(PageControl1->ActivePageIndex() == kStatusTab ? kStatusTabMs : kOtherTabMs);
  };
  timer_->OnTimer = [this](Control&) { Timer1Timer(); };
  OnShow = [this](Control&) {
    // Only the first show sets pictures_pending_, so the next timer tick takes the tab pictures
    // once. The three buttons' visibility is re-read from the Show flags on every show.
    if (!shown_once_) shown_once_ = pictures_pending_ = true;
    find("ButtonInterpBasic")->SetVisible(ShowInterpBasic != 0);
    find("BitBtnSave")->SetVisible(ShowExport != 0);
    find("BitBtnLoad")->SetVisible(ShowImport != 0);
  };
  // Closing hides the window, so the instance and its read state survive for the next show.
  OnClose = [](Control&, CloseAction& action) { action = CloseAction::Hide; };
}

bool TFormParamCard::BoardLost() { return board_lost; }

// Each call counts toward read_count_, the progress maximum of the next write pass. A failed read
// records the number in failed_reads_ and yields 0; a later successful read removes the number
// again.
int32_t TFormParamCard::ReadCardParameter(int number) {
  int32_t value = 0;
  const bool ok = board().ReadParameter(number, &value) == 1;
  ++read_count_;
  if (!ok) {
    failed_reads_.insert(number);
    return 0;
  }
  failed_reads_.erase(number);
  return value;
}

// A write is skipped only when the board's current value is known and already equal; a failed read
// always leads to a write.
void TFormParamCard::WriteParameterIfChanged(int number, int32_t value, int32_t wait, int32_t timeout_ms) {
  int32_t current = 0;
  const bool known = board().ReadParameter(number, &current) == 1;
  if (!known || current != value) board().WriteParameter(number, value, wait, timeout_ms);
}

// One state per control name, in row order; a control of none of the handled types contributes -1.
// A non-integer edit text empties the whole result.
std::vector<int32_t> TFormParamCard::ControlStates(const ParamRow& row) {
  std::vector<int32_t> states;
  for (const std::string& name : row.controls) {
    Control* c = find(name);
    int32_t state = -1;
    if (auto* combo = dynamic_cast<ComboBox*>(c)) {
      state = combo->ItemIndex();
    } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
      state = check->Checked() ? 1 : 0;
    } else if (auto* updown = dynamic_cast<UpDown*>(c)) {
      state = updown->Position();
    } else if (auto* edit = dynamic_cast<Edit*>(c)) {
      // A number edit whose text is no integer gives no value.
      if (!ParseEepromInteger(edit->Text(), &state)) return {};
    }
    states.push_back(state);
  }
  return states;
}

void TFormParamCard::SetControlStates(const ParamRow& row, const std::vector<int32_t>& states) {
  // Stops at the shorter of the two lists, so an empty states list changes no control.
  for (size_t i = 0; i < row.controls.size() && i < states.size(); ++i) {
    Control* c = find(row.controls[i]);
    if (auto* combo = dynamic_cast<ComboBox*>(c)) {
      combo->SetText("");  // drops a text the user typed in
      combo->SetItemIndex(states[i]);
    } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
      check->SetChecked(states[i] != 0);
    } else if (auto* updown = dynamic_cast<UpDown*>(c)) {
      updown->SetPosition(states[i]);
    } else if (auto* edit = dynamic_cast<NumberEdit*>(c)) {
      edit->SetIntValue(states[i]);
    }
  }
}

// For a row whose read failed, the controls show the states derived from 0, and those states are
// remembered in states_read_ so the write pass can recognise the row as untouched.
void TFormParamCard::ReadAllParameters() {
  find("DLLVersion")->SetCaption(VersionText(board().GetDLLVersion()));
  read_count_ = 0;
  states_read_.clear();
  for (const ParamRow& row : ParameterMap()) {
    SetControlStates(row, ValueToStates(row, ReadCardParameter(row.number)));
    if (failed_reads_.count(row.number)) states_read_[row.number] = ControlStates(row);
  }
}

void TFormParamCard::BitBtn1Click() {
  BarProgress bar(progress_);
  // The bar's maximum is the read count of the last ReadAllParameters.
  bar.Reset(read_count_);
  bar.SetVisible(true);
  for (int number : WriteOrder()) {
    // The unload cuts the writes short, as a cancel would: what is left is
    // not sent, and no file is written.
    if (UnloadBegun()) break;
    const ParamRow& row = *FindParamRow(number);
    const std::vector<int32_t> states = ControlStates(row);
    const auto unread = states_read_.find(number);
    // For example, if parameter 40 failed to read and its controls still show the states of 0, it
    // is not written back. Once the user changes one of those controls, it is written.
    const bool untouched_unread = unread != states_read_.end() && unread->second == states;
    const std::optional<int32_t> value = StatesToValue(row, states);
    // Without a value (for instance, a bad edit text), nothing is written, but the bar still
    // steps.
    if (value && !untouched_unread) {
      // The BASIC auto-start waits for completion only when it is switched on.
      const int32_t wait = number == 127 ? *value : 1;
      WriteParameterIfChanged(number, *value, wait, kWriteTimeoutMs);
    }
    bar.Step();
  }
  // After the writes, the parameters are also exported to PrmFileName when one is configured.
  if (!PrmFileName.empty() && !UnloadBegun()) ShowFileResult(ExportParameters(PrmFileName, bar).message);
  bar.SetVisible(false);
}

void TFormParamCard::BitBtnSaveClick() {
  // A cancelled dialog does nothing.
  if (!save_dialog_->Execute()) return;
  BarProgress bar(progress_);
  ShowFileResult(ExportParameters(save_dialog_->FileName(), bar).message);
}

void TFormParamCard::BitBtnLoadClick() {
  if (!open_dialog_->Execute()) return;
  BarProgress bar(progress_);
  const ParamFileResult result = ImportParameters(open_dialog_->FileName(), bar);
  // The controls are re-read only when the import ran, so they show what the board now holds.
  if (result.ran) ReadAllParameters();
  ShowFileResult(result.message);
}

void TFormParamCard::SetBoardControlsEnabled(bool enabled) {
  for (const char* name : {"BitBtn1", "BitBtnLoad", "BitBtnSave", "PageControl1"}) find(name)->SetEnabled(enabled);
}

// A reply of 0 marks the board lost and disables its controls until a later query answers. The
// first answer after that re-reads every parameter before re-enabling them.
void TFormParamCard::Timer1Timer() {
  int32_t values[10] = {};
  const int32_t result = board().GetBoardStatus(kStatusMask, values);
  if (result == 0) {
    board_lost = true;
    SetBoardControlsEnabled(false);
    return;
  }
  if (board_lost) {
    board_lost = false;
    ReadAllParameters();
    SetBoardControlsEnabled(true);
  }
  // Pictures are taken even for a short reply; the Status tab is filled only for a full one.
  if (pictures_pending_) TakeTabPictures(values, result == 1);
  if (PageControl1->ActivePageIndex() != kStatusTab) return;
  // Short or unexpected replies keep the board present but carry no values.
  if (result != 1) return;
  UpdateStatusTab(values);
}

void TFormParamCard::UpdateStatusTab(const int32_t* values) {
  int32_t outputs = 0;
  // When the output read fails, the last known outputs are shown again.
  if (board().GetOutputAll(&outputs) == 1) last_outputs_ = static_cast<uint32_t>(outputs);
  // Reply layout used here: [0] status word, [1] free buffer, [2] inputs, [3..6] the four analog
  // bars, [7] matrix, [8] encoder, [9] the status frame's second word.
  IOFrame(*this)->ShowIO(static_cast<uint32_t>(values[2]), last_outputs_);
  StatusFrame(*this)->ShowStatus(static_cast<uint32_t>(values[0]), static_cast<uint32_t>(values[9]));
  for (int i = 0; i < 4; ++i) {
    auto* bar = find_as<ProgressBar>("AdvProgressAIN" + std::to_string(i + 1));
    if (bar->Position() != values[3 + i]) bar->SetPosition(values[3 + i]);
  }
  SetLabelIfChanged(find("LabelEncodeurPosition"), values[8], last_encoder_position_, "Encodeur = ");
  SetLabelIfChanged(find("LabelClavierMatrice"), values[7], last_matrix_value_, "Matrice = ");
  SetLabelIfChanged(find("LabelBufferFree"), values[1], last_buffer_free_, "Buffer = ");
}

void TFormParamCard::TakeTabPictures(const int32_t* values, bool answered) {
  pictures_pending_ = false;
  const char* const names[] = {"Axes", "Origine", "EntreesSorties", "THC", "Divers", "Status"};
  const int shown = PageControl1->ActivePageIndex();
  // Each tab is made active in turn for its screenshot, and the Status tab is filled first when
  // the board answered. The user's tab is restored afterwards.
  for (int tab = 0; tab <= kStatusTab; ++tab) {
    PageControl1->SetActivePageIndex(tab);
    if (tab == kStatusTab && answered) UpdateStatusTab(values);
    RequestScreenshot(std::string("TFormParamCard-") + names[tab]);
  }
  PageControl1->SetActivePageIndex(shown);
}

void TFormParamCard::ShowFileResult(const std::string& message) {
  // An empty result message shows no box.
  if (!message.empty()) Message(message);
}

void TFormParamCard::Message(const std::string& text) {
  // The text is held as UTF-8 and converted to CP1252 for the message box.
  platform::ui().message_box(Utf8ToCp1252(text), kCaption, platform::kMbOk | platform::kMbIconWarning);
}

}  // namespace crvn::forms
