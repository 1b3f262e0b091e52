// The oxy-fuel dialog's controls, its manual panel and its speed labels.
#include "forms/cutting/oxy_setting_form.h"

#include "forms/cutting/cutting_message.h"
#include "forms/cutting/host_files.h"
#include "forms/cutting/oxy_icon.h"

namespace crvn::forms {
namespace {

struct ValveDesign {
  const char* name;
  const char* caption;
  int top;
};
// Index i is the same valve index used by kValveKeys and by panel_'s valve calls. top is the box's
// offset inside GroupBox4.
const ValveDesign kValves[kValveCount] = {
    {"CheckBoxEV1", "EV1 : Torche", 24},
    {"CheckBoxEV2", "EV2 : Torche", 48},
    {"CheckBoxEV3", "EV3 : Oxygène CHAUFFE Débit Maxi", 80},
    {"CheckBoxEV4", "EV4 : Oxygène CHAUFFE Débit Moyen", 104},
    {"CheckBoxEV5", "EV5 : Oxygène COUPE Débit Maxi", 136},
    {"CheckBoxEV6", "EV6 : Oxygène COUPE Débit Moyen", 160},
    {"CheckBoxEV7", "EV7 : Oxygène COUPE Débit Réduit", 184},
    {"CheckBoxEV8", "EV8 : Oxygène COUPE Air libre", 208},
    {"CheckBoxEV9", "EV9 :Acéthylène", 240},
};

struct JogDesign {
  JogButton button;
  const char* name;
  const char* caption;
  int left, top, height;
};
// BuildJog stores each button by its JogButton value, so this order need not follow the enum.
const JogDesign kJogs[6] = {
    {JogButton::kXPlus, "BtnXP", "X+", 136, 69, 37},  {JogButton::kXMinus, "BtnXM", "X-", 8, 69, 37},
    {JogButton::kYPlus, "BtnYP", "Y+", 72, 21, 37},   {JogButton::kYMinus, "BtnYM", "Y-", 72, 117, 37},
    {JogButton::kZUp, "BtnZUP", "Z UP", 72, 240, 33}, {JogButton::kZDown, "BtnZDOWN", "Z DOWN", 72, 280, 33},
};

constexpr int kInitialSpeed = 10;

// For example, ("Vitesse XY = ", 10) gives "Vitesse XY = 10mm/s", with no blank before the unit.
std::string SpeedText(const char* prefix, int position) { return prefix + std::to_string(position) + "mm/s"; }

}  // namespace

// The controls are built first. Their handlers use panel_, which exists only once the outputs and
// scales have been read further down.
TOxySettingForm::TOxySettingForm() : CuttingForm(MaterialKind::kOxyFuel, "TOxySettingForm", "OxySettingForm") {
  SetCaption("Kelmo Conditions de coupe Oxycoupage");
  SetBounds(0, 0, 887, 445);
  SetIcon(OxyFuelIcon());
  BuildLeftSide();

  GroupBoxControlManuel = add<GroupBox>("GroupBoxControlManuel", "Contrôle manuel");
  GroupBoxControlManuel->SetBounds(384, 8, 257, 385);
  BuildValves(GroupBoxControlManuel);
  BitBtnBougie = GroupBoxControlManuel->add<Button>("BitBtnBougie", "Allumage Bougie");
  BitBtnBougie->SetBounds(56, 336, 153, 41);
  BitBtnBougie->OnMouseDown = [this](Control&, MouseButton, uint32_t, int, int) { panel_->IgniterDown(); };
  BitBtnBougie->OnMouseUp = [this](Control&, MouseButton, uint32_t, int, int) { panel_->IgniterUp(); };
  BitBtnBougie->OnMouseCaptureLost = [this](Control&) { ReleaseLost(); };

  GroupBox5 = add<GroupBox>("GroupBox5", "Déplacements manuels");
  GroupBox5->SetBounds(648, 8, 225, 385);
  BuildJog(GroupBox5);

  // A held button loses its release when the window goes to the back or away.
  OnHide = [this](Control&) { ReleaseLost(); };
  OnDeactivate = [this](Control&) { ReleaseLost(); };

  Open();
  std::optional<CuttingMessage> message;
  const OxyOutputs outputs = ReadOxyOutputs(ProfileIni(CuttingSettingsPath()), &message);
  // Each message is shown on its own and reset before the next read, so an output error is not
  // shown a second time after the scales are read.
  if (message) ShowCuttingMessage(*message);
  message.reset();
  const MachineScales scales = ReadMachineScales(ProfileIni(MachineFilePath()), &message);
  if (message) ShowCuttingMessage(*message);
  // From here on, ReleaseLost reaches the panel. Before this point its null test makes it do
  // nothing.
  panel_ = std::make_unique<ManualPanel>(outputs, scales);
  // Both bars at 10 and both labels showing it, whatever moved them before.
  TrackBarXYSpeed->SetPosition(kInitialSpeed);
  TrackBarZSpeed->SetPosition(kInitialSpeed);
  TrackBarXYSpeedChange();
  TrackBarZSpeedChange();
  // The timer starts last, once the panel and both speed labels are in place.
  Timer1->SetEnabled(true);
}

TOxySettingForm::~TOxySettingForm() {
  // Destroyed while a button is held (no close ran): it stops all the same.
  ReleaseLost();
}

void TOxySettingForm::BuildLeftSide() {
  MakeButtons(160, 352, 113, 280, 99, 41);
  MakeMaterialGroup(370, 51);

  GroupBox2 = add<GroupBox>("GroupBox2", "Conditions de coupe");
  GroupBox2->SetBounds(7, 87, 370, 178);
  MakeNumber(GroupBox2, kFieldCutSpeed, "Vitesse de coupe :", 104, 24);
  MakeUnit(GroupBox2, "Label1", "mm/s", 157, 28);
  MakeNumber(GroupBox2, kFieldCutHeight, "Haut. Z coupe :", 104, 48);
  MakeUnit(GroupBox2, "Label2", "mm", 157, 52)->SetVisible(false);
  // For oxy-fuel the fields take the table's oxy meanings: kFieldCurrent holds the pierce speed,
  // kFieldPierce the pierce time and kFieldPierceTime the heating time.
  MakeNumber(GroupBox2, kFieldCurrent, "Vitesse Perçage", 104, 80)->SetReturnIsTab(true);
  MakeUnit(GroupBox2, "Label3", "mm/s", 157, 84);
  MakeNumber(GroupBox2, kFieldPierce, "Temps perçage :", 104, 112)->SetReturnIsTab(true);
  MakeUnit(GroupBox2, "Label4", "s", 157, 116);
  TChauffe = MakeNumber(GroupBox2, kFieldPierceTime, "Temps de Chauffe :", 104, 152, "TChauffe");
  // The heating-time field, its unit, both options and the options group are built but not shown.
  TChauffe->SetVisible(false);
  MakeUnit(GroupBox2, "Label5", "s", 157, 156)->SetVisible(false);
  MakeCheck(GroupBox2, kFieldOption1, "Option 1", 240, 40, 97)->SetVisible(false);
  MakeCheck(GroupBox2, kFieldOption2, "Option2", 240, 56, 97)->SetVisible(false);
  MakeNumber(GroupBox2, kFieldOption3, "Option 3 :", 296, 72);
  AdvEditOption3->SetReadOnly(true);
  AdvEditOption3->SetVisible(false);

  GroupBox3 = add<GroupBox>("GroupBox3", "Options de coupe");
  GroupBox3->SetBounds(7, 263, 370, 82);
  // Hiding the group also hides the probing, THC, torch-return and voltage controls inside it.
  GroupBox3->SetVisible(false);
  MakeCheck(GroupBox3, kFieldSingleProbing, "Palpage tôle unique", 8, 24, 129);
  MakeCheck(GroupBox3, kFieldThcActive, "Utilisation THC", 8, 40, 105);
  MakeCheck(GroupBox3, kFieldTorchReturn, "Contrôle retour poste", 8, 56, 129);
  MakeNumber(GroupBox3, kFieldArcVoltage, "Tension d'arc", 200, 41);
  LabelVolts = MakeUnit(GroupBox3, "LabelVolts", "Volts", 252, 42);

  MakeSimulation(16, 368)->SetVisible(false);
}

void TOxySettingForm::BuildValves(Control* parent) {
  GroupBox4 = parent->add<GroupBox>("GroupBox4", "Valves");
  GroupBox4->SetBounds(16, 24, 233, 305);
  for (int i = 0; i < kValveCount; ++i) {
    CheckBox* box = GroupBox4->add<CheckBox>(kValves[i].name, kValves[i].caption);
    box->SetBounds(8, kValves[i].top, 217, 17);
    // Every change of the box, by the operator or the program, drives its valve.
    box->OnClick = [this, i](Control&) { panel_->SetValve(i, CheckBoxEV[i]->Checked()); };
    // The pointer is stored after the handler is set, which works because the handler reads
    // CheckBoxEV[i] only when it fires.
    CheckBoxEV[i] = box;
  }
  BitBtnArretValves = GroupBox4->add<Button>("BitBtnArretValves", "Arrêt toutes Valves");
  BitBtnArretValves->SetBounds(8, 264, 217, 33);
  BitBtnArretValves->OnClick = [this](Control&) { BitBtnArretValvesClick(); };
}

void TOxySettingForm::BuildJog(Control* parent) {
  // This is indexed by JogButton value, in enum order from kXPlus to kZDown.
  Button** named[6] = {&BtnXP, &BtnXM, &BtnYP, &BtnYM, &BtnZUP, &BtnZDOWN};
  for (const JogDesign& d : kJogs) {
    Button* b = parent->add<Button>(d.name, d.caption);
    b->SetBounds(d.left, d.top, 75, d.height);
    const JogButton which = d.button;
    // Each press reads both bar positions at that moment and passes them to the panel in mm/s.
    b->OnMouseDown = [this, which](Control&, MouseButton, uint32_t, int, int) { OnManualMove(which); };
    b->OnMouseUp = [this](Control&, MouseButton, uint32_t, int, int) { OnManualStopMove(); };
    // A lost capture brings no mouse-up, so it is sent to ReleaseLost instead.
    b->OnMouseCaptureLost = [this](Control&) { ReleaseLost(); };
    *named[static_cast<int>(d.button)] = b;
  }
  LabelVitesseXY = parent->add<Label>("LabelVitesseXY", "Vitesse XY");
  LabelVitesseXY->SetBounds(16, 168, 185, 24);
  LabelVitesseXY->SetAutoSize(false);
  LabelVitesseXY->SetAlignment(TextAlign::Center);
  TrackBarXYSpeed = parent->add<TrackBar>("TrackBarXYSpeed");
  TrackBarXYSpeed->SetBounds(8, 192, 201, 45);
  // The bar positions are the jog speeds in mm/s: 1..100 for XY and 1..30 for Z.
  TrackBarXYSpeed->SetRange(1, 100);
  TrackBarXYSpeed->SetFrequency(5);
  TrackBarXYSpeed->OnChange = [this](Control&) { TrackBarXYSpeedChange(); };
  LabelVitesseZ = parent->add<Label>("LabelVitesseZ", "Vitesse Z");
  LabelVitesseZ->SetBounds(16, 320, 185, 24);
  LabelVitesseZ->SetAutoSize(false);
  LabelVitesseZ->SetAlignment(TextAlign::Center);
  TrackBarZSpeed = parent->add<TrackBar>("TrackBarZSpeed");
  TrackBarZSpeed->SetBounds(8, 344, 201, 37);
  TrackBarZSpeed->SetRange(1, 30);
  TrackBarZSpeed->SetFrequency(5);
  TrackBarZSpeed->OnChange = [this](Control&) { TrackBarZSpeedChange(); };
}

void TOxySettingForm::OnManualMove(JogButton button) {
  // Both speeds are always passed, and JogMoveOf picks the Z speed for Z buttons and the XY speed
  // for the others.
  panel_->JogDown(button, TrackBarXYSpeed->Position(), TrackBarZSpeed->Position());
}

void TOxySettingForm::OnManualStopMove() { panel_->JogUp(); }

void TOxySettingForm::TrackBarXYSpeedChange() {
  // This is called by the bar's OnChange handler and once by the constructor.
  LabelVitesseXY->SetCaption(SpeedText("Vitesse XY = ", TrackBarXYSpeed->Position()));
}

void TOxySettingForm::TrackBarZSpeedChange() {
  LabelVitesseZ->SetCaption(SpeedText("Vitesse Z = ", TrackBarZSpeed->Position()));
}

// Unchecking goes through SetChecked, whose OnClick handler drives the valve through
// panel_->SetValve. switch_off then sends the off command once more.
void TOxySettingForm::BitBtnArretValvesClick() {
  // The 2 s wait holds the UI thread: nothing else is handled meanwhile, so
  // the oxygen closes after the acetylene whatever the operator does.
  CloseAllValves({
      [this](int i) { return CheckBoxEV[i]->Checked(); },
      [this](int i) { CheckBoxEV[i]->SetChecked(false); },
      [this](int i) { panel_->SwitchValveOff(i); },
  });
}

void TOxySettingForm::ReleaseLost() {
  // This is reached from hide, deactivate, capture loss, close and the destructor. panel_ is null
  // until the constructor has created it.
  if (panel_) panel_->ReleaseLost();
}

// Closing is handled the same way as a lost release.
void TOxySettingForm::FormCloseExtra() { ReleaseLost(); }

}  // namespace crvn::forms
