// The rules a cutting dialog applies to its values, without its window:
// the checks of OK with their messages in order, the comparison with the
// chosen material that paints a value red, and the values a material row
// gives. Every number is read with LenientStrToFloat, the one conversion of
// the dialogs, so whatever OK accepts is what the callers read.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "forms/cutting/cutting_fields.h"
#include "forms/cutting/material_table.h"

namespace crvn::forms {

// A message box: text, caption and the box flags of platform/ui_port.h.
struct CuttingMessage {
  std::string text;
  std::string caption;
  uint32_t flags = 0;
};

// The platform's report of a text that is not a number.
CuttingMessage ConversionErrorMessage(const std::string& text);

enum class OkVerdict {
  kRefused,     // show the message; the dialog stays open
  kAskTestRun,  // ask the message's Yes/No question; Yes accepts
  kAccepted,    // modal result 1
};
struct OkCheck {
  OkVerdict verdict;
  CuttingMessage message;  // for kRefused and kAskTestRun
};

// OK of the plasma (kPlasma) or oxy-fuel (kOxyFuel) dialog. Plasma: pierce
// height not below cut height, speed strictly between 0.1 and 500, then
// every number the callers read must convert, then the test-run question,
// or else the arc voltage strictly between 50 and 350 when THC is active
// and a transfer height above 0 with the torch-return check. Oxy-fuel: the
// speed, the conversions, the question or the voltage.
OkCheck CheckCuttingOk(MaterialKind kind, const CuttingFieldValues& values, bool test_run);

enum class FieldPaint {
  kKeep,    // colour unchanged
  kNormal,  // the window-text colour
  kRed,     // RGB 255, 0, 0
};
// How the highlighting paints each field for the combo's text: with no
// text the nine non-option fields red; a row outside 1..98 is no material
// and paints every field red; else each field red when it differs from its
// cell of that row (a number cell or edit text that is not a number counts
// as different).
std::array<FieldPaint, kCuttingFieldCount> HighlightFields(const MaterialTableData& table, const std::string& combo_text,
                                                           const CuttingFieldValues& values);

// The first row of 1..98 whose entry (also for an empty name) is exactly text.
std::optional<int> FindMaterialRow(const MaterialTableData& table, const std::string& text);
// The values row gives: number cells in one decimal, check cells checked
// when "Y". When a number cell is not a number nothing is given and
// *message says so.
std::optional<CuttingFieldValues> MaterialRowValues(const MaterialRow& row, int row_number, CuttingMessage* message);

}  // namespace crvn::forms
