// The table of the twelve cutting fields.
#include "forms/cutting/cutting_fields.h"

#include "forms/support/lenient_number.h"

namespace crvn::forms {
namespace {

// Lists the twelve cutting fields, indexed by the CuttingField enum. Each entry gives the field's
// control name, the material column it mirrors, whether it is a check box, its settings key and
// its number default.
const CuttingFieldInfo kFields[kCuttingFieldCount] = {
    {"HPercage", kColPierce, false, "HPercage", 3.0},
    {"TPercage", kColPierceTime, false, "TPercage", 0.5},
    {"HCoupe", kColCutHeight, false, "HCoupe", 1.5},
    {"Vitesse", kColCutSpeed, false, "Vitesse", 1.5},
    {"Intensite", kColCurrent, false, "Intensite", 0.0},
    {"PalpageOne", kColSingleProbing, true, "PalpageOne", 0.0},
    {"THCActif", kColThcActive, true, "THCActif", 0.0},
    {"THCVoltage", kColArcVoltage, false, "THCVoltage", 145.0},
    {"ControlePoste", kColTorchReturn, true, "ControleRetourPoste", 0.0},
    {"CheckBoxOption1", kColOption1, true, "Option1", 0.0},
    {"CheckBoxOption2", kColOption2, true, "Option2", 0.0},
    {"AdvEditOption3", kColOption3, false, "Option3", 0.0},
};

}  // namespace

// field must lie in 0..kCuttingFieldCount-1, because it indexes kFields directly.
const CuttingFieldInfo& CuttingFieldOf(int field) { return kFields[field]; }

// Sets the three option fields before probing, THC, voltage and torch return, unlike the enum
// order that highlighting uses. Each field appears exactly once.
const std::array<int, kCuttingFieldCount> kMaterialChoiceOrder = {
    kFieldPierce,  kFieldPierceTime,     kFieldCutHeight, kFieldCutSpeed,  kFieldCurrent,    kFieldOption1,
    kFieldOption2, kFieldOption3,        kFieldSingleProbing, kFieldThcActive, kFieldArcVoltage, kFieldTorchReturn,
};

std::string OneDecimalText(double value) { return FormatFixed(value, 1, DecimalSeparator()); }

}  // namespace crvn::forms
