// OK checks, highlighting and material values of the cutting dialogs.
#include "forms/cutting/cutting_checks.h"

#include "forms/support/lenient_number.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

// Checks the OK of the cutting dialogs, paints fields that differ from the chosen material, and
// finds and reads material rows. CheckCuttingOk runs its checks in a fixed order and returns the
// first refusal, so the order decides which message the user sees. Number converts one field and,
// on failure, leaves the platform's conversion report in the caller's optional. HighlightFields
// and MaterialRowValues both walk the field table from CuttingFieldOf, matching each field to its
// column and reading a check column as checked only when it is exactly "Y".
constexpr uint32_t kErrorBox = platform::kMbOk | platform::kMbIconError;

CuttingMessage InputError(const char* text) { return {text, kInputErrorCaption, kErrorBox}; }

OkCheck Refuse(CuttingMessage message) { return {OkVerdict::kRefused, std::move(message)}; }

// Reads the number of field; false with the conversion report in *refusal.
bool Number(const CuttingFieldValues& values, int field, double* out, std::optional<OkCheck>* refusal) {
  // On failure *out is not relied on; the caller returns the report stored in *refusal.
  if (TryLenientStrToFloat(values.text[field], out)) return true;
  *refusal = Refuse(ConversionErrorMessage(values.text[field]));
  return false;
}

// Every number that a caller reads after OK, in the order it reads them.
std::optional<OkCheck> CheckCallerNumbers(const CuttingFieldValues& values) {
  // Pierce and cut height are included here too, so an oxy-fuel dialog, which skips the plasma
  // check, still refuses text that is not a number.
  const int fields[] = {kFieldPierce, kFieldPierceTime, kFieldCutHeight, kFieldCutSpeed,
                        kFieldArcVoltage, kFieldCurrent, kFieldOption3};
  std::optional<OkCheck> refusal;
  for (int f : fields) {
    // The voltage is handed out only with THC active (else 0.0).
    if (f == kFieldArcVoltage && !values.checked[kFieldThcActive]) continue;
    double unused = 0;
    // Only the first field that does not convert is reported; the converted values are thrown
    // away.
    if (!Number(values, f, &unused, &refusal)) return refusal;
  }
  return std::nullopt;
}

OkCheck TestRunQuestion() {
  return {OkVerdict::kAskTestRun,
          {"Confirmez-vous le lancement du parcour de test\n"
           "(qui se fera sans THC et sans contrôle du retour de poste) ?",
           "Confirmation", platform::kMbYesNo | platform::kMbIconQuestion}};
}

// Both bounds are exclusive: a speed of 0.1 or 500 is refused, while 0.11 is accepted.
bool Between(double v, double low, double high) { return v > low && v < high; }

}  // namespace

CuttingMessage ConversionErrorMessage(const std::string& text) {
  return {"'" + text + "' n'est pas une valeur en virgule flottante correcte", "Erreur", kErrorBox};
}

OkCheck CheckCuttingOk(MaterialKind kind, const CuttingFieldValues& values, bool test_run) {
  std::optional<OkCheck> refusal;
  const bool plasma = kind == MaterialKind::kPlasma;
  if (plasma) {
    double pierce = 0, cut = 0;
    // Because of short-circuiting, when the pierce height fails the cut height is never read and
    // the refusal holds the pierce height's report.
    if (!Number(values, kFieldPierce, &pierce, &refusal) || !Number(values, kFieldCutHeight, &cut, &refusal)) {
      return *refusal;
    }
    // Pierce 2 with cut 3 is refused; equal heights pass.
    if (pierce < cut) return Refuse(InputError("La hauteur de percage ne peut être inférieure à la hauteur de coupe"));
  }
  double speed = 0;
  if (!Number(values, kFieldCutSpeed, &speed, &refusal)) return *refusal;
  if (!Between(speed, 0.1, 500)) return Refuse(InputError("Vitesse de coupe invalide (0.1<Vitesse<500)"));
  // This runs after the speed range check, so an invalid speed is reported before a bad pierce
  // time.
  if ((refusal = CheckCallerNumbers(values))) return *refusal;
  // A test run asks its question before the voltage and transfer-height checks, so those two are
  // never applied to it.
  if (test_run) return TestRunQuestion();
  if (values.checked[kFieldThcActive]) {
    // The plain conversion is used here because CheckCallerNumbers has already proved that the
    // voltage converts when THC is active.
    const double voltage = LenientStrToFloat(values.text[kFieldArcVoltage]);
    if (!Between(voltage, 50, 350)) return Refuse(InputError("Consigne tension d'arc invalide (50<Tension<350)"));
  }
  // Option3 always went through CheckCallerNumbers, so this reading is a real number; for example
  // 0 or -1 is refused.
  if (plasma && values.checked[kFieldTorchReturn] && LenientStrToFloat(values.text[kFieldOption3]) <= 0) {
    return Refuse(InputError("La hauteur de transfert doit être > 0mm"));
  }
  return {OkVerdict::kAccepted, {}};
}

std::array<FieldPaint, kCuttingFieldCount> HighlightFields(const MaterialTableData& table, const std::string& combo_text,
                                                           const CuttingFieldValues& values) {
  std::array<FieldPaint, kCuttingFieldCount> paint;
  // With no material chosen, the three option fields keep their colour.
  if (combo_text.empty()) {
    paint.fill(FieldPaint::kRed);
    paint[kFieldOption1] = paint[kFieldOption2] = paint[kFieldOption3] = FieldPaint::kKeep;
    return paint;
  }
  const int row = MaterialRowOfEntry(combo_text);
  // An entry that maps to no material row paints every field red, the option fields included.
  if (!IsMaterialRow(row)) {
    paint.fill(FieldPaint::kRed);
    return paint;
  }
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    const CuttingFieldInfo& info = CuttingFieldOf(f);
    const std::string& cell = table.cell(info.column, row);
    bool same = false;
    if (info.check) {
      // A cell of "N" with the box unchecked counts as the same value.
      same = (cell == "Y") == values.checked[f];
    } else {
      double a = 0, b = 0;
      same = TryLenientStrToFloat(cell, &a) && TryLenientStrToFloat(values.text[f], &b) && NearlyEqual(a, b);
    }
    paint[f] = same ? FieldPaint::kNormal : FieldPaint::kRed;
  }
  return paint;
}

std::optional<int> FindMaterialRow(const MaterialTableData& table, const std::string& text) {
  for (int r = kFirstMaterialRow; r <= kLastMaterialRow; ++r) {
    // A linear scan, so when entries repeat the lowest row wins.
    if (MaterialEntry(r, table.cell(kColName, r)) == text) return r;
  }
  return std::nullopt;
}

std::optional<CuttingFieldValues> MaterialRowValues(const MaterialRow& row, int row_number, CuttingMessage* message) {
  CuttingFieldValues values;
  // The fields are read in the material-choice order; the first cell that is not a number drops
  // everything gathered so far.
  for (int f : kMaterialChoiceOrder) {
    const CuttingFieldInfo& info = CuttingFieldOf(f);
    const std::string& cell = row[info.column];
    if (info.check) {
      values.checked[f] = cell == "Y";
      continue;
    }
    double number = 0;
    if (!TryLenientStrToFloat(cell, &number)) {
      *message = ConversionErrorMessage(cell);
      message->text += "\nMatière " + std::to_string(row_number) + " : les conditions de coupe n'ont pas été modifiées.";
      return std::nullopt;
    }
    // Number edits receive the value in one-decimal form, for example 3 becomes 3.0 written with
    // the locale's separator.
    values.text[f] = OneDecimalText(number);
  }
  return values;
}

}  // namespace crvn::forms
