// TOxySettingForm "Kelmo Conditions de coupe Oxycoupage": the oxy-fuel
// cutting-condition dialog that the script function OxySettingDlg opens.
// Its left side is the plasma dialog's (section [OxyCuttingCondition],
// the oxy-fuel material table); its right side works the torch by hand:
// nine valves, the igniter held down, "Arrêt toutes Valves", and six jog
// buttons that move an axis towards a travel end while they are held.
#pragma once
#include <array>
#include <memory>

#include "forms/controls/ranges.h"
#include "forms/cutting/cutting_form.h"
#include "forms/cutting/manual_panel.h"

namespace crvn::forms {

class TOxySettingForm : public CuttingForm {
 public:
  // Builds the controls and runs the opening steps.
  TOxySettingForm();
  ~TOxySettingForm() override;

  void BitBtnArretValvesClick();
  // A held button can no longer see its release (the mouse capture was
  // lost, the window deactivated, hidden or closed): a jog stops and the
  // igniter goes off.
  void ReleaseLost();
  const ManualPanel& panel() const { return *panel_; }

  NumberEdit* TChauffe = nullptr;  // heating time, s
  GroupBox* GroupBoxControlManuel = nullptr;
  GroupBox* GroupBox4 = nullptr;
  GroupBox* GroupBox5 = nullptr;
  std::array<CheckBox*, kValveCount> CheckBoxEV{};  // CheckBoxEV1 .. CheckBoxEV9
  Button* BitBtnArretValves = nullptr;
  Button* BitBtnBougie = nullptr;
  Button* BtnYP = nullptr;
  Button* BtnXM = nullptr;
  Button* BtnXP = nullptr;
  Button* BtnYM = nullptr;
  Button* BtnZUP = nullptr;
  Button* BtnZDOWN = nullptr;
  Label* LabelVitesseXY = nullptr;
  TrackBar* TrackBarXYSpeed = nullptr;
  Label* LabelVitesseZ = nullptr;
  TrackBar* TrackBarZSpeed = nullptr;

 protected:
  void FormCloseExtra() override;

 private:
  void BuildLeftSide();
  void BuildValves(Control* parent);
  void BuildJog(Control* parent);
  void OnManualMove(JogButton button);
  void OnManualStopMove();
  void TrackBarXYSpeedChange();
  void TrackBarZSpeedChange();

  std::unique_ptr<ManualPanel> panel_;
};

}  // namespace crvn::forms
