// The parameter card "Parametres Corvane": 89 board parameters on five tabs,
// written back by "Envoyer", exported to and imported from parameter files,
// and the board's live state on the "Status" tab, refreshed by a timer that
// also notices a board that stops answering and re-reads every parameter
// when it comes back.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/controls/form.h"
#include "forms/controls/page_control.h"
#include "forms/param_card/param_map.h"

namespace crvn::forms {

class Control;
class FileDialog;
class ProgressBar;
class Timer;

class TFormParamCard : public Form {
 public:
  static constexpr int kStatusTabMs = 25;
  static constexpr int kOtherTabMs = 250;
  static constexpr int32_t kStatusMask = 0x40DE83;

  TFormParamCard();
  ~TFormParamCard() override;

  // Reads the version and every parameter of the map into its controls.
  void ReadAllParameters();
  // The board value of a parameter (0 when the read fails); counts the read.
  int32_t ReadCardParameter(int number);
  // Writes the value unless the board already holds it (a failed read of
  // the current value writes).
  void WriteParameterIfChanged(int number, int32_t value, int32_t wait, int32_t timeout_ms);

  PageControl* PageControl1 = nullptr;
  // Which of the "Exporter", "Importer" and "Interpreteur BASIC" buttons
  // the card shows (1 each at creation), and the parameter file that
  // "Envoyer" also exports to (empty: none). _CRVN_ParametersDlg sets them
  // at every call.
  int32_t ShowExport = 1;
  int32_t ShowImport = 1;
  int32_t ShowInterpBasic = 1;
  std::string PrmFileName;

  // Event handlers.
  void BitBtn1Click();     // "Envoyer"
  void BitBtnSaveClick();  // "Exporter"
  void BitBtnLoadClick();  // "Importer"
  void Timer1Timer();

  // The control states of a parameter's row as they stand.
  std::vector<int32_t> ControlStates(const ParamRow& row);
  // Puts states into the row's controls.
  void SetControlStates(const ParamRow& row, const std::vector<int32_t>& states);

  int32_t ReadCount() const { return read_count_; }
  static bool BoardLost();
  Timer* RefreshTimer() const { return timer_; }
  ProgressBar* Progress() const { return progress_; }
  const std::set<int>& FailedReads() const { return failed_reads_; }

 private:
  void BindEvents();
  void SetBoardControlsEnabled(bool enabled);
  void UpdateStatusTab(const int32_t* values);

  void TakeTabPictures(const int32_t* values, bool answered);
  void ShowFileResult(const std::string& message);
  void Message(const std::string& text);

  Timer* timer_ = nullptr;
  ProgressBar* progress_ = nullptr;
  FileDialog* open_dialog_ = nullptr;
  FileDialog* save_dialog_ = nullptr;

  int32_t read_count_ = 0;
  int32_t last_encoder_position_ = 0;
  int32_t last_matrix_value_ = 0;
  int32_t last_buffer_free_ = 0;
  // The outputs word last read (kept when a read of it fails).
  uint32_t last_outputs_ = 0;
  // Set at the first showing: the next timer tick asks for a picture of
  // every tab (nothing happens when no pictures are being taken).
  bool pictures_pending_ = false;
  bool shown_once_ = false;

  // Parameters whose last read failed, and the states their controls were
  // given then: "Envoyer" leaves them alone unless the user changed them.
  std::set<int> failed_reads_;
  std::map<int, std::vector<int32_t>> states_read_;
};

}  // namespace crvn::forms
