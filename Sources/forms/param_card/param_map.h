// The parameter card's map of the 89 board parameters it shows to their
// controls: one row per parameter with its control names, item list, tab
// and conversion, and the two conversions between a board value and the
// states of the row's controls. Plain data, no controls: the card binds the
// names to its controls and moves states through these functions.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crvn::forms {

// The card's tabs, in page order.
enum class CardTab { kAxes, kOrigine, kIO, kTHC, kDivers, kStatus };

// The item lists of the card's combo boxes.
enum class ItemList {
  kNone,  // not a combo box
  kInputNumber,
  kOutputNumber,
  kNormalInverse,
  kContactNoNc,
  kContactTypeNoNc,
  kLimitAction,
  kDuplication,
  kHomeSens,
  kHomeSensAB,  // A and B carry a third, empty item
  kResetPos,
  kEncoderInput,
  kInactiveActive,
  kThcSetpointBy,
  kOneToTen,
  kAin1To4,
  kOneToSeven,
  kModbusAddress,
  kModbusParity,
  kModbusSpeed,
  kOneToEight,
  kOverrideSource,
};
const std::vector<std::string>& Items(ItemList list);

enum class ParamControlKind { kCombo, kEdit, kCheck, kUpDown };

// How a board value v and the row's control states relate (index: a combo
// box's item index, -1 for no selection).
enum class Conversion {
  kIndex,             // index = v; v = index
  kIndexNotNegative,  // index = max(v, 0); v = index
  kIndexMinusOne,     // index = v - 1; v = index + 1
  kValue,             // number edit or up-down: value = v
  kCheckedIsOne,      // checked when v = 1; v = 1 when checked, else 0
  kIndexOneIfOne,     // index 1 when v = 1, else 0; v = index
  kResetPos,          // index 1 when v = 1, else 0; v = 1 when index is not 0
  kSpeedCode,         // the serial speed code, 7 and 8 exchanged
  kBitPerAxis,        // five combos, axis k = bit k
  kActionPerAxis,     // five combos, axis k = bits 3k .. 3k + 2, at most 4
  kOutputBits,        // sixteen check boxes, output n = bit n - 1
};

struct ParamRow {
  int number;
  Conversion conversion;
  ParamControlKind kind;
  ItemList items;
  CardTab tab;
  std::vector<std::string> controls;  // one, or 5 per axis, or 16 per output
};

// The 89 rows in the order the card reads them.
const std::vector<ParamRow>& ParameterMap();
// The parameter numbers in the order "Envoyer" writes them.
const std::array<int, 89>& WriteOrder();
// The row of a parameter number, or nullptr.
const ParamRow* FindParamRow(int number);

// One state per control of the row: a combo's item index (-1 when the value
// names no item of its list), an edit's or up-down's value, a check box's
// 0 or 1.
std::vector<int32_t> ValueToStates(const ParamRow& row, int32_t v);
// The board value of the row's control states; nullopt when a combo box
// has no selection (or a state count does not match), so nothing is written.
std::optional<int32_t> StatesToValue(const ParamRow& row, const std::vector<int32_t>& states);

}  // namespace crvn::forms
