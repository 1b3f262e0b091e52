// The twelve values a cutting-condition dialog shares with a material row
// and its settings section: which control holds each, which table column
// it mirrors, its settings key and default. One table drives the material
// choice, the highlighting, the settings and the values handed back.
#pragma once
#include <array>
#include <string>

#include "forms/cutting/material_table.h"

namespace crvn::forms {

// In the order the highlighting visits them.
enum CuttingField : int {
  kFieldPierce,        // HPercage
  kFieldPierceTime,    // TPercage (oxy-fuel: TChauffe)
  kFieldCutHeight,     // HCoupe
  kFieldCutSpeed,      // Vitesse
  kFieldCurrent,       // Intensite (oxy-fuel: pierce speed)
  kFieldSingleProbing, // PalpageOne
  kFieldThcActive,     // THCActif
  kFieldArcVoltage,    // THCVoltage
  kFieldTorchReturn,   // ControlePoste
  kFieldOption1,       // CheckBoxOption1
  kFieldOption2,       // CheckBoxOption2
  kFieldOption3,       // AdvEditOption3
  kCuttingFieldCount,
};

struct CuttingFieldInfo {
  const char* control;  // the control's name
  int column;           // the material table column it mirrors
  bool check;           // a check box (else a number edit)
  const char* key;      // settings key
  double default_value; // number default (check boxes default to unchecked)
};
const CuttingFieldInfo& CuttingFieldOf(int field);

// The dialog's state of the twelve controls: a number edit's text, a check
// box's state (only the member of the field's kind counts).
struct CuttingFieldValues {
  std::array<std::string, kCuttingFieldCount> text;
  std::array<bool, kCuttingFieldCount> checked{};
};

// The order in which the material choice sets the controls.
extern const std::array<int, kCuttingFieldCount> kMaterialChoiceOrder;

// A number as a one-decimal edit shows it, with the locale's separator.
std::string OneDecimalText(double value);

}  // namespace crvn::forms
