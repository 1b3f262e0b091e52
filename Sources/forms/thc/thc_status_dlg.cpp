// TTHCStatusDlg: its components, its two messages, its timer and the
// handlers of the track bar and the edit.
#include "forms/thc/thc_status_dlg.h"

#include <cstdio>

#include "forms/board_api.h"
#include "forms/support/lenient_number.h"

namespace crvn::forms {

namespace {

constexpr uint32_t kThcTargetMask = 0x2000;  // the board's THC target

// The bar's bands: yellow below the target's band, lime within it, the
// third colour above it.
struct LevelColours {
  Color color, color_to;
};
constexpr LevelColours kLevels[4] = {
    {kClYellow, 13303807}, {kClLime, 14811105}, {5483007, 11064319}, {kClRed, 13290239}};

}  // namespace

TTHCStatusDlg::TTHCStatusDlg() : Form("TTHCStatusDlg", "THCStatusDlg") {
  SetCaption("Contrôle THC");
  SetBounds(1, 0, 287, 101);
  SetBorderStyle(BorderStyle::None);
  SetStayOnTop(true);
  SetFont(Font{"Tahoma", 8});

  Bevel1 = add<Bevel>("Bevel1");
  Bevel1->SetBounds(0, 0, 287, 101);
  Bevel1->SetShape(BevelShape::Frame);
  LabelSourceMini = add<Label>("LabelSourceMini", "0");
  LabelSourceMini->SetBounds(10, 4, 60, 13);
  LabelSourceMaxi = add<Label>("LabelSourceMaxi", "0");
  LabelSourceMaxi->SetAutoSize(false);
  LabelSourceMaxi->SetAlignment(TextAlign::Right);
  LabelSourceMaxi->SetBounds(140, 4, 62, 13);
  THCTarget = add<TrackBar>("THCTarget");
  THCTarget->SetBounds(4, 18, 206, 36);
  THCTarget->SetRange(0, kThcPositionMax);
  THCTarget->SetTickMarks(TickMarks::TopLeft);
  THCTarget->SetThumbLength(30);
  AdvEditTHCTarget = add<NumberEdit>("AdvEditTHCTarget");
  AdvEditTHCTarget->SetType(NumberType::Float);
  AdvEditTHCTarget->SetPrecision(2);
  AdvEditTHCTarget->SetFloatValue(0.0);
  AdvEditTHCTarget->SetBounds(214, 24, 66, 21);
  AdvProgressBarTHCValue = add<MultiLevelProgressBar>("AdvProgressBarTHCValue", 4);
  AdvProgressBarTHCValue->SetBounds(6, 60, 275, 34);
  AdvProgressBarTHCValue->SetRange(0, kThcPositionMax);
  AdvProgressBarTHCValue->SetSteps(20);
  AdvProgressBarTHCValue->SetSmooth(true);
  AdvProgressBarTHCValue->SetBorder(true);
  AdvProgressBarTHCValue->SetFont(Font{"Verdana", 10});  // 13 pixels high
  for (int i = 0; i < 4; ++i) AdvProgressBarTHCValue->SetLevelColors(i, kLevels[i].color, kLevels[i].color_to);
  AdvProgressBarTHCValue->SetLevelPercent(3, 100);
  // Started once the form is whole: the form is made by the library's load
  // on the loading thread, and the timer ticks on the UI thread.
  Timer1 = add<Timer>("Timer1", 100, false);

  THCTarget->OnChange = [this](Control&) { THCTargetChange(); };
  AdvEditTHCTarget->OnValueValidate = [this](Control&, std::string& value, bool& valid) {
    AdvEditTHCTargetValueValidate(value, valid);
  };
  Timer1->OnTimer = [this](Control&) { Timer1Timer(); };

  settings_ = ReadThcSettings(HostFileCaseBlind(kThcSettingsFile));
  Timer1->SetEnabled(true);
}

void TTHCStatusDlg::Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) {
  if (msg == WM_SHOWTHCSTATUS) {
    WMShowTHCStatus();
  } else if (msg == WM_HIDETHCSTATUS) {
    WMHideTHCStatus();
  } else {
    Form::Dispatch(msg, wparam, lparam);
  }
}

bool TTHCStatusDlg::ReadFiltered(uint32_t mask, ArcFilter& filter, int32_t* raw) {
  if (mask == 0) return false;
  int32_t value = 0;
  if (board().GetBoardStatus(static_cast<int32_t>(mask), &value) != 1) return false;
  *raw = TruncToInt32(filter.Step(static_cast<uint32_t>(value)));
  return true;
}

std::string TTHCStatusDlg::TargetText(float volts) const { return FormatFixed(volts, 2, DecimalSeparator()); }

void TTHCStatusDlg::WMShowTHCStatus() {
  if (Visible()) return;
  int32_t param85 = sources_.TargetSource, param72 = sources_.MeasureInput;
  board().ReadParameter(85, &param85);
  board().ReadParameter(72, &param72);
  ApplySourceParameters(param85, param72, &sources_);
  scale_ = ChooseScale(settings_, sources_.TargetSource);

  const char sep = DecimalSeparator();
  LabelSourceMini->SetCaption(FormatGeneral(scale_.VoltMin, 15, sep));
  LabelSourceMaxi->SetCaption(FormatGeneral(scale_.VoltMax, 15, sep));
  THCTarget->SetFrequency(TickFrequency(scale_));
  THCTarget->SetPageSize(PageSize(scale_));

  // The board's present target; a failed query leaves the track bar where
  // it stands rather than sending a target nobody read.
  int32_t raw = 0;
  bool have = false;
  if (sources_.TargetFromPc()) {
    have = board().GetBoardStatus(static_cast<int32_t>(kThcTargetMask), &raw) == 1;
  } else {
    have = ReadFiltered(sources_.SourceMask, source_filter_, &raw);
  }
  if (have) THCTarget->SetPosition(VoltsToPosition(RawToVolts(raw, scale_), scale_));

  // A bar on an empty scale (no settings file) could send nothing: it
  // does not move either.
  THCTarget->SetEnabled(sources_.TargetFromPc() && !scale_.Empty());
  AdvEditTHCTarget->SetEnabled(sources_.TargetFromPc());
  Show();
}

void TTHCStatusDlg::WMHideTHCStatus() {
  if (Visible()) Hide();
}

void TTHCStatusDlg::Timer1Timer() {
  if (!Visible()) return;
  int32_t raw = 0;
  if (!sources_.TargetFromPc() && ReadFiltered(sources_.SourceMask, source_filter_, &raw)) {
    THCTarget->SetPosition(VoltsToPosition(RawToVolts(raw, scale_), scale_));
  }
  if (ReadFiltered(sources_.MeasureMask, measure_filter_, &raw)) {
    const float volts = RawToVolts(raw, scale_);
    AdvProgressBarTHCValue->SetPosition(VoltsToPosition(volts, scale_));
    char text[64];
    std::snprintf(text, sizeof text, "%0.0f V", static_cast<double>(volts));
    AdvProgressBarTHCValue->SetCaption(text);
  }
}

float TTHCStatusDlg::TargetAt(int32_t position, int32_t* dac) const {
  const float volts = PositionToVolts(position, scale_);
  *dac = -1;
  // An empty scale (no settings file) has no target to send.
  if (!sources_.TargetFromPc() || scale_.Empty()) return volts;
  const int32_t own = VoltsToDac(volts, scale_);
  *dac = TargetTheBoardTakes(own);
  return *dac == own ? volts : RawToVolts(*dac, scale_);
}

void TTHCStatusDlg::THCTargetChange() {
  int32_t dac = -1;
  const float target = TargetAt(THCTarget->Position(), &dac);
  if (dac >= 0) board().SetTHCTarget(dac);
  const ThcBand band = BandAround(target, scale_);
  AdvProgressBarTHCValue->SetLevelPercent(1, band.Level1);
  AdvProgressBarTHCValue->SetLevelPercent(2, band.Level2);
  AdvEditTHCTarget->SetText(TargetText(target));
}

void TTHCStatusDlg::AdvEditTHCTargetValueValidate(std::string& value, bool& valid) {
  valid = false;
  int32_t dac = -1;
  const std::string shown = TargetText(TargetAt(THCTarget->Position(), &dac));
  double v = 0.0;
  const bool blank = value.find_first_not_of(" \t") == std::string::npos;
  if (blank || !TryLenientStrToFloat(value, &v) || v < scale_.VoltMin || v > scale_.VoltMax) {
    value = shown;  // refused: the edit shows the target again
    return;
  }
  valid = true;
  // The shown target validated again keeps its position; another value
  // takes the nearest position, so that its own text leads back to it.
  if (TargetText(static_cast<float>(v)) != shown) {
    const int32_t before = THCTarget->Position();
    THCTarget->SetPosition(VoltsToNearestPosition(static_cast<float>(v), scale_));
    // A bar that stays where it stood sent nothing, though the edit showed
    // another target than the one it is about to show (the board's own 0,
    // read at the show, against the 1 a position of 0 sends).
    if (THCTarget->Position() == before) THCTargetChange();
  }
  value = TargetText(TargetAt(THCTarget->Position(), &dac));
}

}  // namespace crvn::forms
