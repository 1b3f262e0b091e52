// Builds the parameter card's controls. The controls that carry a parameter
// take their names and item lists from the parameter map; this file gives
// them their places and captions.
#include "forms/param_card/param_card_layout.h"

#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/edits.h"
#include "forms/controls/form.h"
#include "forms/controls/page_control.h"
#include "forms/controls/ranges.h"
#include "forms/frames/frame_io_display.h"
#include "forms/frames/frame_status.h"
#include "forms/param_card/param_map.h"

namespace crvn::forms {
namespace {

// Axis order X, Y, Z, A, B, the same as the parameter map's, so the per-axis control names built
// here equal the names the map gives each parameter; a name that differs by one letter gets no
// items from Combo.
constexpr const char* kAxisNames[5] = {"X", "Y", "Z", "A", "B"};
// Height of every combo, number edit and override edit; captions are 13 high and check boxes 17.
constexpr int kRowHeight = 21;
constexpr int kIOFrameWidth = 600;

// The caption goes 3 pixels below y so that, given the same y as a 21-pixel control, its 13-pixel
// text sits beside the control rather than at its top edge.
Label* Text(Control* parent, const std::string& name, const std::string& caption, int x, int y) {
  Label* l = parent->add<Label>(name, caption);
  l->SetBounds(x, y + 3, 0, 13);
  return l;
}

// A caption without a name of its own: named after its parent and place.
Label* Caption(Control* parent, const std::string& caption, int x, int y) {
  // The name counts the parent's children before this caption is added: the first caption of
  // GroupBoxSens becomes "LabelGroupBoxSens0", and the next one, with the X combo added in
  // between, becomes "LabelGroupBoxSens2".
  return Text(parent, "Label" + parent->name() + std::to_string(parent->children().size()), caption, x, y);
}

ComboBox* Combo(Control* parent, const std::string& name, int x, int y, int w, const std::string& hint = {}) {
  ComboBox* c = parent->add<ComboBox>(name);
  c->SetBounds(x, y, w, kRowHeight);
  const ParamRow* row = nullptr;
  // The items come from the map row that lists this name among its controls; the scan does not
  // stop at a match, so the last such row wins. Multi-control rows count too: "ComboBoxFDCYAction"
  // takes the action list of parameter 124.
  for (const ParamRow& r : ParameterMap()) {
    for (const std::string& control : r.controls) {
      if (control == name) row = &r;
    }
  }
  // A name that no row lists, such as "ComboBox1", keeps whatever items it has, and its caller
  // fills it.
  if (row) c->SetItems(Items(row->items));
  // An empty hint leaves the control without a tooltip, which is why table rows can pass "" for
  // every line that has no hint.
  if (!hint.empty()) {
    c->SetHint(hint);
    c->SetShowHint(true);
  }
  return c;
}

// Number edits start as "0" and take integers only; unlike Combo they take nothing from the map,
// since their map rows carry the plain value.
NumberEdit* Number(Control* parent, const std::string& name, int x, int y, int w, const std::string& hint = {}) {
  NumberEdit* e = parent->add<NumberEdit>(name, "0");
  e->SetType(NumberType::Integer);
  e->SetBounds(x, y, w, kRowHeight);
  if (!hint.empty()) {
    e->SetHint(hint);
    e->SetShowHint(true);
  }
  return e;
}

// The box goes 2 pixels below y for the same alignment as Text; only its name ties it to a map
// row.
CheckBox* Check(Control* parent, const std::string& name, const std::string& caption, int x, int y, int w) {
  CheckBox* c = parent->add<CheckBox>(name, caption);
  c->SetBounds(x, y + 2, w, 17);
  return c;
}

GroupBox* Group(Control* parent, const std::string& name, const std::string& caption, int x, int y, int w, int h) {
  GroupBox* g = parent->add<GroupBox>(name, caption);
  g->SetBounds(x, y, w, h);
  return g;
}

// A caption and its control on one line.
ComboBox* LabeledCombo(Control* parent, const std::string& caption, const std::string& name, int x, int y,
                       int control_x, int w, const std::string& hint = {}) {
  Caption(parent, caption, x, y);
  return Combo(parent, name, control_x, y, w, hint);
}
NumberEdit* LabeledNumber(Control* parent, const std::string& caption, const std::string& name, int x, int y,
                          int control_x, int w, const std::string& hint = {}) {
  Caption(parent, caption, x, y);
  return Number(parent, name, control_x, y, w, hint);
}

// Columns are 118 pixels apart, so axis B's direction combo starts at 32 + 4 × 118 = 504;
// limit-switch rows are 30 apart from 40, which puts B at 160 inside the 200-high group.
void BuildAxes(TabSheet* tab) {
  LabeledCombo(tab, "Duplication axes :", "Duplication", 8, 8, 104, 90, "Duplication de l'axe X sur un axe esclave");
  LabeledNumber(tab, "Fréquence Start/Stop (Hz) :", "AdvEditDefaultStartStop", 210, 8, 352, 60);
  LabeledNumber(tab, "Accel/Decel (KHz/s) :", "AdvEditAccelDecel", 428, 8, 540, 60);

  GroupBox* sens = Group(tab, "GroupBoxSens", "Sens de rotation", 8, 38, 608, 52);
  for (int k = 0; k < 5; ++k) {
    Caption(sens, std::string(kAxisNames[k]) + " :", 12 + k * 118, 20);
    Combo(sens, std::string("ComboBoxSens") + kAxisNames[k], 32 + k * 118, 20, 80);
  }

  GroupBox* fdc = Group(tab, "GroupBoxFinDeCourse", "Fin de course", 8, 96, 608, 200);
  Caption(fdc, "Entrée sens --", 40, 16);
  Caption(fdc, "Type", 120, 16);
  Caption(fdc, "Entrée sens +", 190, 16);
  Caption(fdc, "Type", 270, 16);
  Caption(fdc, "Action", 340, 16);
  for (int k = 0; k < 5; ++k) {
    const std::string a = kAxisNames[k];
    const int y = 40 + k * 30;
    Caption(fdc, a, 16, y);
    // Each name equals one map row: for axis k the four combos carry parameters 104 + 4k to 107 +
    // 4k (Y: 108 to 111), while all five action combos share parameter 124, three bits per axis.
    Combo(fdc, "ComboBoxFDC" + a + "M", 40, y, 70);
    Combo(fdc, "ComboBox" + a + "MPOL", 120, y, 55);
    Combo(fdc, "ComboBoxFDC" + a + "P", 190, y, 70);
    Combo(fdc, "ComboBox" + a + "PPOL", 270, y, 55);
    Combo(fdc, "ComboBoxFDC" + a + "Action", 340, y, 170);
  }
}

// Rows are 28 apart from 30, so axis B's row sits at 142 and the three single fields start below
// it at 184.
void BuildOrigine(TabSheet* tab) {
  Caption(tab, "Entrée", 40, 6);
  Caption(tab, "Type", 120, 6);
  Caption(tab, "Sens", 215, 6);
  Caption(tab, "Accel. (KHz/s/s)", 290, 6);
  Caption(tab, "Vitesse (Hz)", 400, 6);
  for (int k = 0; k < 5; ++k) {
    const std::string a = kAxisNames[k];
    const int y = 30 + k * 28;
    Caption(tab, a, 16, y);
    Combo(tab, "ComboBoxNoOrigine" + a, 40, y, 70);
    Combo(tab, "ComboBoxTypeOrigine" + a, 120, y, 85);
    Combo(tab, "ComboBoxHomeSens" + a, 215, y, 65);
    Number(tab, "AdvEditAccelOrigine" + a, 290, y, 90);
    Number(tab, "AdvEditHomeSpeed" + a, 400, y, 90);
  }
  // "AdvEdiTHomeStartStop" is spelled exactly as in the map row of parameter 14; the two spellings
  // must stay equal for the edit to get its row.
  LabeledNumber(tab, "Fréquence Start/Stop (Hz) :", "AdvEdiTHomeStartStop", 16, 184, 180, 80);
  LabeledNumber(tab, "Vitesse lente (Hz) :", "AdvEditHomeSlowSpeed", 16, 212, 180, 80,
                "Vitesse de dégagement des capteurs");
  LabeledCombo(tab, "Reset Pos. auto. :", "ComboBoxResetPosLogiciel", 16, 240, 180, 80);
}

void BuildIO(TabSheet* tab) {
  GroupBox* au = Group(tab, "GroupBoxAU", "Arrêt d'urgence", 8, 4, 300, 52);
  LabeledCombo(au, "N° entrée AU :", "AUInputNo", 8, 20, 100, 72);
  // "ComboBox1" is in no map row, so Combo gives it no items; it gets the NO/NC type list here,
  // with the first item selected.
  ComboBox* au_type = Combo(au, "ComboBox1", 180, 20, 90);
  au_type->SetItems(Items(ItemList::kContactTypeNoNc));
  au_type->SetItemIndex(0);

  LabeledCombo(tab, "N° entrée dévérouillage :", "UnlockInputNo", 320, 8, 456, 72);
  // "ComboBox3" is parameter 89 in the map and takes its "Type NO" / "Type NC" list from there.
  Combo(tab, "ComboBox3", 534, 8, 90);
  Caption(tab, "(Aucune / NO pour réarmement automatique)", 320, 32);
  LabeledCombo(tab, "Entrée codeur", "ComboBoxEntreeCodeur", 320, 56, 456, 110);

  const std::pair<const char*, const char*> rows[] = {{"Set CNC prête", "SetReady"},
                                                      {"Reset CNC prête", "ResetReady"},
                                                      {"Set CNC non prête", "SetNotReady"},
                                                      {"Reset CNC non prête", "ResetNotReady"}};
  // Sixteen columns 29 pixels apart from 140 put output 16 at 140 + 15 × 29 = 575; the number
  // captions are shifted 2 pixels to sit over their boxes.
  constexpr int kLeft = 140, kStep = 29;
  for (int n = 1; n <= 16; ++n) Caption(tab, std::to_string(n), kLeft + (n - 1) * kStep + 2, 98);
  for (int r = 0; r < 4; ++r) {
    const int y = 120 + r * 26;
    Caption(tab, rows[r].first, 8, y);
    for (int n = 1; n <= 16; ++n) {
      // Names such as "CheckBoxOut5SetReady" equal the map's PerOutput names; each of the four
      // rows is one parameter (87, 92, 93, 94), and box n stands for bit n − 1.
      Check(tab, "CheckBoxOut" + std::to_string(n) + rows[r].second, "", kLeft + (n - 1) * kStep, y, 18);
    }
  }
}

void BuildTHC(TabSheet* tab) {
  GroupBox* ctl = Group(tab, "GroupBoxTHC", "Contrôle THC", 8, 4, 300, 128);
  LabeledCombo(ctl, "Fonction THC :", "ComboBoxTHCActif", 8, 18, 150, 90);
  Text(ctl, "Label68", "No sortie activation", 8, 46);
  Combo(ctl, "ComboBoxTHCNoOutputActivation", 150, 46, 72);
  LabeledCombo(ctl, "No entrée validation", "ComboBoxNoInputValidation", 8, 74, 150, 72);
  LabeledNumber(ctl, "Retard activation ", "AdvEditTHCRetard", 8, 102, 150, 60,
                "Temporisation (ms) démarrage effectif du THC ");
  Caption(ctl, "ms", 216, 102);

  GroupBox* arc = Group(tab, "GroupBoxMesureArc", "Mesure Arc ", 8, 138, 300, 80);
  LabeledCombo(arc, "Mesure tension Arc sur", "ComboBoxTHCNoInputMesure", 8, 20, 150, 70);
  // "ComboBoTHCFiltreMesure" is spelled as in the map row of parameter 71.
  LabeledCombo(arc, "Filtre mesure Arc", "ComboBoTHCFiltreMesure", 8, 48, 150, 70);

  GroupBox* reg = Group(tab, "GroupBoxRegulation", "Régulation ", 316, 4, 300, 296);
  struct Line {
    const char* caption;
    const char* name;
    bool combo;
    const char* hint;
  };
  // The combo flag picks a combo or a number edit; the names must match map rows, whose
  // conversion, not this table, decides how the value is shown.
  const Line lines[] = {
      {"Consigne par", "ComboBoxTHCReglagePar", true, ""},
      {"Consigne Mini", "AdvEditTHCConsigneMini", false, ""},
      {"Consigne Maxi", "AdvEditTHCConsigneMaxi", false, ""},
      {"Vitesse maxi :", "AdvEditTHCVitesseMaxi", false, ""},
      {"Accel maxi :", "AdvEditTHCAccelMaxi", false, "Delta F maxi entre deux période d'échantillonage"},
      {"Période échantillonage", "ComboBoxTHCPeriodeSample", true, ""},
      {"Gain Intégrateur", "AdvEditTHCGainIntegrateur", false, ""},
      {"Gain proportionel", "AdvEditTHCGainProportionel", false, ""},
      {"Correcion + Maxi", "AdvEditTHCCorrectionPlusMaxi", false, ""},
      {"Correcion - Maxi", "AdvEditTHCCorrectionMoinsMaxi", false, ""},
  };
  // Lines are 23 apart from 16: after ten lines the check box lands at 246 and the percent edit at
  // 269, inside the 296-high group.
  int y = 16;
  for (const Line& l : lines) {
    if (l.combo) {
      LabeledCombo(reg, l.caption, l.name, 8, y, 160, 90, l.hint);
    } else {
      LabeledNumber(reg, l.caption, l.name, 8, y, 160, 90, l.hint);
    }
    y += 23;
  }
  Check(reg, "CheckBoxTHCLimiteXY", "Limitation", 8, y, 120);
  y += 23;
  LabeledNumber(reg, "% de vitesse XY", "AdvEditTHCPourcentVitesseLimite", 8, y, 160, 90);
}

void BuildDivers(TabSheet* tab) {
  GroupBox* modbus = Group(tab, "GroupBoxModbus", "Configuration MODBUS ", 8, 4, 300, 104);
  LabeledCombo(modbus, "Adresse esclave", "ComboBoxModbusAdress", 8, 20, 130, 60);
  LabeledCombo(modbus, "Parité", "ComboBoxModbusParity", 8, 48, 130, 110);
  LabeledCombo(modbus, "Vitesse com.", "ComboBoxModbusSpeedCom", 8, 76, 130, 90);

  Check(tab, "CheckBoxBasicAuto", "Exécution auto. prog. Basic", 16, 118, 220);
  Button* basic = tab->add<Button>("ButtonInterpBasic", "Interpreteur BASIC");
  basic->SetBounds(16, 148, 150, 27);

  GroupBox* keys = Group(tab, "GroupBoxClavier", "Clavier matriciel", 316, 4, 300, 104);
  LabeledCombo(keys, "Télécommande clavier :", "ComboBoxClavierPresent", 8, 20, 190, 80);
  LabeledCombo(keys, "Lignes de sorties matrice :", "ComboBoxLigneClavier", 8, 48, 190, 60);
  LabeledCombo(keys, "Colonnes d'entrées matrice :", "ComboBoxColonneClavier", 8, 76, 190, 60);

  GroupBox* over = Group(tab, "GroupBoxSurvitesse", "Survitesse", 316, 114, 300, 104);
  LabeledCombo(over, "Source réglage", "ComboBoxSourceOverride", 8, 20, 150, 110);
  const std::pair<const char*, const char*> updowns[] = {{"Survitesse mini (%)", "Mini"},
                                                         {"Survitesse Maxi (%)", "Maxi"}};
  int y = 48;
  // The override edits are read-only and show their up-down's position, 1 to 250; the map's
  // parameters 62 and 63 name the up-downs, not these edits.
  for (const auto& [caption, suffix] : updowns) {
    Caption(over, caption, 8, y);
    Edit* edit = over->add<Edit>(std::string("EditOverride") + suffix, "1");
    edit->SetReadOnly(true);
    edit->SetBounds(150, y, 50, kRowHeight);
    UpDown* ud = over->add<UpDown>(std::string("UpDownOverride") + suffix);
    ud->SetBounds(200, y, 16, kRowHeight);
    ud->SetRange(1, 250);
    ud->SetAssociate(edit);
    ud->SetPosition(1);
    y += 28;
  }
}

void BuildStatus(TabSheet* tab) {
  // The frames: inputs and outputs across the top, the status bits below.
  TFrameIODisplay* io = tab->add<TFrameIODisplay>("FrameIODisplay1");
  io->SetLeft(4);
  io->SetTop(4);
  io->SetRowHeights(21, 21, 21);
  io->LayoutColumns(kIOFrameWidth);
  tab->add<TFrameStatus>("FrameStatus1")->SetFrameBounds(4, 76, 300, 224);

  GroupBox* ain = Group(tab, "GroupBoxAnalog", "Entrées analogiques", 316, 76, 300, 132);
  for (int i = 1; i <= 4; ++i) {
    const int y = 20 + (i - 1) * 27;
    Caption(ain, "AIN" + std::to_string(i), 8, y);
    MultiLevelProgressBar* bar = ain->add<MultiLevelProgressBar>("AdvProgressAIN" + std::to_string(i), 3);
    bar->SetBounds(48, y + 2, 240, 18);
    // Each analog bar covers 0 to 1023 and has three levels colored lime, yellow and red, with
    // levels 1 and 2 set at 70 % and 90 % of the range, about 716 and 921.
    bar->SetRange(0, 1023);
    bar->SetLevelPercent(1, 70);
    bar->SetLevelPercent(2, 90);
    bar->SetLevelColors(0, kClLime, kClLime);
    bar->SetLevelColors(1, kClYellow, kClYellow);
    bar->SetLevelColors(2, kClRed, kClRed);
    bar->SetSteps(1);
    bar->SetShowText(false);
  }
  Text(tab, "LabelEncodeurPosition", "Encodeur  = 0", 324, 216);
  Text(tab, "LabelClavierMatrice", "Matrice = 0", 324, 236);
  Text(tab, "LabelBufferFree", "Buffer free = 8192", 324, 256);
  Check(tab, "CheckBoxStayOnTop", "Rester au premier plan", 324, 280, 200);
}

}  // namespace

void BuildParamCardLayout(Form& form) {
  form.SetClientSize(kParamCardWidth, kParamCardHeight);
  form.SetPosition(FormPosition::DesktopCenter);

  // The page order fixes the indexes: Axes is 0 and made active, and Status is 5; sheets such as
  // "TabSheet1" (Origine) and "TabSheet2" (Status) have names that differ from their captions.
  PageControl* pages = form.add<PageControl>("PageControl1");
  pages->SetBounds(4, 4, 636, 332);
  BuildAxes(pages->AddPage("Axes", "Axes"));
  BuildOrigine(pages->AddPage("TabSheet1", "Origine"));
  BuildIO(pages->AddPage("IO", "Entrées / Sorties"));
  BuildTHC(pages->AddPage("THC", "THC"));
  BuildDivers(pages->AddPage("TabSheet3", "Divers"));
  BuildStatus(pages->AddPage("TabSheet2", "Status"));
  pages->SetActivePageIndex(0);

  Text(&form, "DLLVersion", "Version DLL", 8, 340);
  ProgressBar* progress = form.add<ProgressBar>("ProgressBar1");
  progress->SetBounds(8, 366, 250, 16);
  progress->SetStep(1);
  progress->SetVisible(false);

  struct ButtonSpec {
    const char* name;
    const char* caption;
    const char* hint;
    ButtonGlyph glyph;
  };
  const ButtonSpec buttons[] = {
      {"BitBtn1", "Envoyer", "Envoyer les paramètres modifiés", ButtonGlyph::Ok},
      {"BitBtnSave", "Exporter", "Save parameters to file", ButtonGlyph::None},
      {"BitBtnLoad", "Importer", "Load parameters from file", ButtonGlyph::None},
      {"BitBtn2", "Fermer", "", ButtonGlyph::Close},
  };
  // Four buttons 82 wide and 88 apart from 284: "Fermer" spans 548 to 630, inside the 644-wide
  // client area.
  int x = 284;
  for (const ButtonSpec& spec : buttons) {
    Button* b = form.add<Button>(spec.name, spec.caption);
    b->SetBounds(x, 350, 82, 30);
    b->SetGlyph(spec.glyph);
    // This tests the first character, so "Fermer", whose hint is empty, gets no tooltip.
    if (*spec.hint) {
      b->SetHint(spec.hint);
      b->SetShowHint(true);
    }
    x += 88;
  }
}

// Both look the frames up by the names BuildStatus gives them, so the two places must keep the
// same names.
TFrameIODisplay* IOFrame(Form& form) { return form.find_as<TFrameIODisplay>("FrameIODisplay1"); }
TFrameStatus* StatusFrame(Form& form) { return form.find_as<TFrameStatus>("FrameStatus1"); }

}  // namespace crvn::forms
