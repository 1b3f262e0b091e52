// The parameter card's map of parameters to controls, its item lists and
// the conversions both ways.
#include "forms/param_card/param_map.h"

#include <algorithm>
#include <map>

namespace crvn::forms {
namespace {

// Numbered("", 1, 3) gives "1", "2", "3"; with WithNone the input list reads "Aucune", "1" to
// "32", so under kIndex a value of 0 shows "Aucune" and a value of 5 shows "5".
std::vector<std::string> Numbered(const char* prefix, int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::vector<std::string> WithNone(std::vector<std::string> items) {
  items.insert(items.begin(), "Aucune");
  return items;
}

const std::map<ItemList, std::vector<std::string>>& ItemTable() {
  // Built once, at the first call; Items looks lists up with at(), which throws std::out_of_range
  // for a list not in the table. kHomeSensAB adds a third, blank item, and axes A and B get that
  // list.
  static const std::map<ItemList, std::vector<std::string>> table = {
      {ItemList::kNone, {}},
      {ItemList::kInputNumber, WithNone(Numbered("", 1, 32))},
      {ItemList::kOutputNumber, WithNone(Numbered("", 1, 32))},
      {ItemList::kNormalInverse, {"Normal", "Inverse"}},
      {ItemList::kContactNoNc, {"NO", "NC"}},
      {ItemList::kContactTypeNoNc, {"Type NO", "Type NC"}},
      {ItemList::kLimitAction,
       {"Stop Tous (immédiat)", "Arrêt Tous", "Stop Axe (immédiat)", "Arrêt Axe", "Stop Tous et vérouillage"}},
      {ItemList::kDuplication, {"Aucune", "X vers A", "X vers B"}},
      {ItemList::kHomeSens, {"Pos.", "Neg."}},
      {ItemList::kHomeSensAB, {"Pos.", "Neg.", ""}},
      {ItemList::kResetPos, {"Oui", "Non"}},
      {ItemList::kEncoderInput, {"Aucune", "Codeur 2X", "Codeur 4X", "Compteur A&B"}},
      {ItemList::kInactiveActive, {"Inactif", "Actif"}},
      {ItemList::kThcSetpointBy, {"Logiciel", "AIN1", "AIN2", "AIN3", "AIN4"}},
      {ItemList::kOneToTen, Numbered("", 1, 10)},
      {ItemList::kAin1To4, Numbered("AIN", 1, 4)},
      {ItemList::kOneToSeven, Numbered("", 1, 7)},
      {ItemList::kModbusAddress, Numbered("", 0, 32)},
      {ItemList::kModbusParity, {"Aucune", "Impaire (Odd)", "Paire (Even)"}},
      {ItemList::kModbusSpeed, {"4800", "9600", "19200", "38400", "57600", "115200", "128000", "256000"}},
      {ItemList::kOneToEight, Numbered("", 1, 8)},
      {ItemList::kOverrideSource, {"Logiciel", "Analog IN1", "Analog IN2", "Analog IN3", "Analog IN4"}},
  };
  return table;
}

constexpr const char* kAxes[5] = {"X", "Y", "Z", "A", "B"};

// Control names of one per-axis family: prefix + axis + suffix.
std::vector<std::string> PerAxis(const std::string& prefix, const std::string& suffix = "") {
  std::vector<std::string> out;
  // For example, "ComboBoxFDC" + axis + "Action" gives ComboBoxFDCXAction to ComboBoxFDCBAction,
  // the names BuildAxes gives.
  for (const char* axis : kAxes) out.push_back(prefix + axis + suffix);
  return out;
}

std::vector<std::string> PerOutput(const std::string& suffix) {
  std::vector<std::string> out;
  // Gives "CheckBoxOut1SetReady" to "CheckBoxOut16SetReady" for one suffix; box n carries bit n −
  // 1.
  for (int n = 1; n <= 16; ++n) out.push_back("CheckBoxOut" + std::to_string(n) + suffix);
  return out;
}

using C = Conversion;
using K = ParamControlKind;
using L = ItemList;
using T = CardTab;

ParamRow Combo(int number, C conversion, L items, T tab, std::string control) {
  return {number, conversion, K::kCombo, items, tab, {std::move(control)}};
}
ParamRow Edit(int number, T tab, std::string control) {
  return {number, C::kValue, K::kEdit, L::kNone, tab, {std::move(control)}};
}
ParamRow Check(int number, T tab, std::string control) {
  return {number, C::kCheckedIsOne, K::kCheck, L::kNone, tab, {std::move(control)}};
}

// One row per axis for the parameters numbered in the order X, Y, Z, A, B.
void AddPerAxis(std::vector<ParamRow>& rows, const std::array<int, 5>& numbers, const ParamRow& pattern,
                const std::vector<std::string>& names, L items_ab) {
  // Each row copies the pattern and takes the k-th number and name; for A and B (k ≥ 3) the items
  // become items_ab, and only the home-direction call passes a list that differs from the
  // pattern's.
  for (int k = 0; k < 5; ++k) {
    ParamRow row = pattern;
    row.number = numbers[k];
    row.controls = {names[k]};
    if (k >= 3) row.items = items_ab;
    rows.push_back(row);
  }
}

std::vector<ParamRow> BuildMap() {
  // The 89 rows by family: 6 singles, 5 directions, 20 limit-switch fields, 1 action word, 5 home
  // inputs, 1 home-type word, 5 home directions, 10 home edits, 3 further Origine fields, 4 output
  // words, and 29 Divers and THC rows; WriteOrder copies exactly 89 numbers.
  std::vector<ParamRow> r;
  r.push_back(Combo(86, C::kIndex, L::kDuplication, T::kAxes, "Duplication"));
  r.push_back(Edit(5, T::kAxes, "AdvEditDefaultStartStop"));
  r.push_back(Edit(4, T::kAxes, "AdvEditAccelDecel"));
  r.push_back(Combo(22, C::kIndex, L::kInputNumber, T::kIO, "AUInputNo"));
  r.push_back(Combo(88, C::kIndex, L::kInputNumber, T::kIO, "UnlockInputNo"));
  r.push_back(Combo(89, C::kIndexOneIfOne, L::kContactTypeNoNc, T::kIO, "ComboBox3"));
  AddPerAxis(r, {6, 7, 8, 37, 49}, Combo(0, C::kIndex, L::kNormalInverse, T::kAxes, ""), PerAxis("ComboBoxSens"),
             L::kNormalInverse);
  // Limit switches: per axis k the parameters 104 + 4k .. 107 + 4k.
  for (int k = 0; k < 5; ++k) {
    const std::string axis = kAxes[k];
    const int base = 104 + 4 * k;
    r.push_back(Combo(base, C::kIndexNotNegative, L::kInputNumber, T::kAxes, "ComboBoxFDC" + axis + "M"));
    r.push_back(Combo(base + 1, C::kIndexNotNegative, L::kContactNoNc, T::kAxes, "ComboBox" + axis + "MPOL"));
    r.push_back(Combo(base + 2, C::kIndexNotNegative, L::kInputNumber, T::kAxes, "ComboBoxFDC" + axis + "P"));
    r.push_back(Combo(base + 3, C::kIndexNotNegative, L::kContactNoNc, T::kAxes, "ComboBox" + axis + "PPOL"));
  }
  // One parameter for all five action combos, three bits per axis: X in bits 0–2, B in bits 12–14.
  r.push_back({124, C::kActionPerAxis, K::kCombo, L::kLimitAction, T::kAxes, PerAxis("ComboBoxFDC", "Action")});
  AddPerAxis(r, {29, 30, 31, 41, 51}, Combo(0, C::kIndex, L::kInputNumber, T::kOrigine, ""),
             PerAxis("ComboBoxNoOrigine"), L::kInputNumber);
  // One parameter for all five home-type combos, with bit k for axis k.
  r.push_back({32, C::kBitPerAxis, K::kCombo, L::kContactTypeNoNc, T::kOrigine, PerAxis("ComboBoxTypeOrigine")});
  AddPerAxis(r, {9, 10, 11, 38, 50}, Combo(0, C::kIndex, L::kHomeSens, T::kOrigine, ""), PerAxis("ComboBoxHomeSens"),
             L::kHomeSensAB);
  AddPerAxis(r, {13, 57, 58, 59, 60}, Edit(0, T::kOrigine, ""), PerAxis("AdvEditAccelOrigine"), L::kNone);
  AddPerAxis(r, {12, 53, 54, 55, 56}, Edit(0, T::kOrigine, ""), PerAxis("AdvEditHomeSpeed"), L::kNone);
  r.push_back(Edit(14, T::kOrigine, "AdvEdiTHomeStartStop"));
  r.push_back(Edit(15, T::kOrigine, "AdvEditHomeSlowSpeed"));
  r.push_back(Combo(128, C::kResetPos, L::kResetPos, T::kOrigine, "ComboBoxResetPosLogiciel"));
  const std::pair<int, const char*> outputs[] = {
      {87, "SetReady"}, {92, "ResetReady"}, {93, "SetNotReady"}, {94, "ResetNotReady"}};
  for (const auto& [number, suffix] : outputs) {
    r.push_back({number, C::kOutputBits, K::kCheck, L::kNone, T::kIO, PerOutput(suffix)});
  }
  r.push_back(Combo(97, C::kIndexOneIfOne, L::kInactiveActive, T::kDivers, "ComboBoxClavierPresent"));
  r.push_back(Combo(98, C::kIndexMinusOne, L::kOneToEight, T::kDivers, "ComboBoxLigneClavier"));
  r.push_back(Combo(99, C::kIndexMinusOne, L::kOneToEight, T::kDivers, "ComboBoxColonneClavier"));
  r.push_back(Combo(103, C::kIndex, L::kModbusAddress, T::kDivers, "ComboBoxModbusAdress"));
  r.push_back(Combo(102, C::kIndex, L::kModbusParity, T::kDivers, "ComboBoxModbusParity"));
  r.push_back(Combo(101, C::kSpeedCode, L::kModbusSpeed, T::kDivers, "ComboBoxModbusSpeedCom"));
  r.push_back(Combo(126, C::kIndex, L::kEncoderInput, T::kIO, "ComboBoxEntreeCodeur"));
  r.push_back(Check(127, T::kDivers, "CheckBoxBasicAuto"));
  r.push_back(Combo(68, C::kIndex, L::kInactiveActive, T::kTHC, "ComboBoxTHCActif"));
  r.push_back(Combo(72, C::kIndexMinusOne, L::kAin1To4, T::kTHC, "ComboBoxTHCNoInputMesure"));
  r.push_back(Combo(71, C::kIndexMinusOne, L::kOneToSeven, T::kTHC, "ComboBoTHCFiltreMesure"));
  r.push_back(Combo(80, C::kIndex, L::kOutputNumber, T::kTHC, "ComboBoxTHCNoOutputActivation"));
  r.push_back(Combo(81, C::kIndex, L::kInputNumber, T::kTHC, "ComboBoxNoInputValidation"));
  r.push_back(Edit(82, T::kTHC, "AdvEditTHCRetard"));
  r.push_back(Combo(85, C::kIndex, L::kThcSetpointBy, T::kTHC, "ComboBoxTHCReglagePar"));
  r.push_back(Edit(90, T::kTHC, "AdvEditTHCConsigneMini"));
  r.push_back(Edit(91, T::kTHC, "AdvEditTHCConsigneMaxi"));
  r.push_back(Combo(73, C::kIndexMinusOne, L::kOneToTen, T::kTHC, "ComboBoxTHCPeriodeSample"));
  r.push_back(Edit(69, T::kTHC, "AdvEditTHCVitesseMaxi"));
  r.push_back(Edit(70, T::kTHC, "AdvEditTHCAccelMaxi"));
  r.push_back(Edit(74, T::kTHC, "AdvEditTHCGainIntegrateur"));
  r.push_back(Edit(75, T::kTHC, "AdvEditTHCGainProportionel"));
  r.push_back(Edit(78, T::kTHC, "AdvEditTHCCorrectionPlusMaxi"));
  r.push_back(Edit(79, T::kTHC, "AdvEditTHCCorrectionMoinsMaxi"));
  r.push_back(Check(83, T::kTHC, "CheckBoxTHCLimiteXY"));
  r.push_back(Edit(84, T::kTHC, "AdvEditTHCPourcentVitesseLimite"));
  r.push_back(Combo(61, C::kIndex, L::kOverrideSource, T::kDivers, "ComboBoxSourceOverride"));
  // The up-downs carry the override values as they are (kValue), with no item list.
  r.push_back({62, C::kValue, K::kUpDown, L::kNone, T::kDivers, {"UpDownOverrideMini"}});
  r.push_back({63, C::kValue, K::kUpDown, L::kNone, T::kDivers, {"UpDownOverrideMaxi"}});
  return r;
}

// Speed codes 1..8 by item index; 7 is 256000 and 8 is 128000.
constexpr int32_t kSpeedCodeOfItem[8] = {1, 2, 3, 4, 5, 6, 8, 7};
constexpr int kDefaultSpeedItem = 2;  // "19200"

int32_t ItemOfSpeedCode(int32_t code) {
  for (int i = 0; i < 8; ++i) {
    if (kSpeedCodeOfItem[i] == code) return i;
  }
  return kDefaultSpeedItem;
}

// An index the list cannot show reads as no selection.
int32_t ShownIndex(const ParamRow& row, int64_t index) {
  // Widening to int64 lets kIndexMinusOne subtract 1 from the lowest int32 without overflow; with
  // the three-item duplication list, index 3 and index −2 both give −1.
  const auto count = static_cast<int64_t>(Items(row.items).size());
  return index >= 0 && index < count ? static_cast<int32_t>(index) : -1;
}

// Only an index inside the row's list counts, so the −1 from ShownIndex never does.
bool Selected(const ParamRow& row, int32_t index) { return index >= 0 && ShownIndex(row, index) == index; }

}  // namespace

const std::vector<std::string>& Items(ItemList list) { return ItemTable().at(list); }

const std::vector<ParamRow>& ParameterMap() {
  static const std::vector<ParamRow> rows = BuildMap();
  return rows;
}

const std::array<int, 89>& WriteOrder() {
  // The map order, with 5 and 4 moved from the second and third places to just after 49 (axis B's
  // direction, the last of the five direction rows): the order starts 86, 22, 88, 89, 6, 7, 8, 37,
  // 49, 5, 4, 104.
  static const std::array<int, 89> order = [] {
    std::array<int, 89> out{};
    // The reading order with 5 and 4 sent after the rotation directions.
    std::vector<int> numbers;
    for (const ParamRow& row : ParameterMap()) numbers.push_back(row.number);
    numbers.erase(std::remove_if(numbers.begin(), numbers.end(), [](int n) { return n == 5 || n == 4; }),
                  numbers.end());
    const auto after = std::find(numbers.begin(), numbers.end(), 49) + 1;
    numbers.insert(after, {5, 4});
    std::copy(numbers.begin(), numbers.end(), out.begin());
    return out;
  }();
  return order;
}

const ParamRow* FindParamRow(int number) {
  // A linear scan that returns the first row with that number, or nullptr when none has it.
  for (const ParamRow& row : ParameterMap()) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

std::vector<int32_t> ValueToStates(const ParamRow& row, int32_t v) {
  // Worked cases: kIndexNotNegative turns −1 into index 0 ("Aucune" or "NO"); kIndexMinusOne shows
  // the value 3 as index 2, "3"; kResetPos shows 1 as "Non" and anything else as "Oui";
  // kBitPerAxis reads 18 (binary 10010) as Y and B set.
  const int64_t w = v;
  switch (row.conversion) {
    case C::kIndex:
      return {ShownIndex(row, w)};
    case C::kIndexNotNegative:
      return {ShownIndex(row, std::max<int64_t>(w, 0))};
    case C::kIndexMinusOne:
      return {ShownIndex(row, w - 1)};
    case C::kValue:
      return {v};
    case C::kCheckedIsOne:
      return {v == 1 ? 1 : 0};
    case C::kIndexOneIfOne:
    case C::kResetPos:
      return {v == 1 ? 1 : 0};
    case C::kSpeedCode:
      return {ItemOfSpeedCode(v)};
    case C::kBitPerAxis: {
      std::vector<int32_t> out;
      for (int k = 0; k < 5; ++k) out.push_back((static_cast<uint32_t>(v) >> k) & 1u);
      return out;
    }
    case C::kActionPerAxis: {
      std::vector<int32_t> out;
      for (int k = 0; k < 5; ++k) {
        // Each 3-bit field above 4 is shown as 4, the last action, so a field of 6 comes back from
        // StatesToValue as 4.
        out.push_back(std::min<int32_t>((static_cast<uint32_t>(v) >> (3 * k)) & 7u, 4));
      }
      return out;
    }
    case C::kOutputBits: {
      std::vector<int32_t> out;
      for (int n = 0; n < 16; ++n) out.push_back((static_cast<uint32_t>(v) >> n) & 1u);
      return out;
    }
  }
  return {};
}

std::optional<int32_t> StatesToValue(const ParamRow& row, const std::vector<int32_t>& states) {
  // Nullopt when the number of states differs from the number of controls, when there are none, or
  // when any combo state lies outside its list; edit, check and up-down states are not
  // range-checked.
  if (states.size() != row.controls.size() || states.empty()) return std::nullopt;
  if (row.kind == ParamControlKind::kCombo) {
    for (int32_t index : states) {
      if (!Selected(row, index)) return std::nullopt;
    }
  }
  const int32_t s = states[0];
  switch (row.conversion) {
    // These send the state itself, so a board value of −1 shown as index 0 under kIndexNotNegative
    // comes back as 0, and under kIndexOneIfOne a value of 2 shown as index 0 also comes back as
    // 0.
    case C::kIndex:
    case C::kIndexNotNegative:
    case C::kIndexOneIfOne:
    case C::kValue:
      return s;
    case C::kIndexMinusOne:
      return s + 1;
    case C::kCheckedIsOne:
      return s != 0 ? 1 : 0;
    case C::kResetPos:
      return s != 0 ? 1 : 0;
    case C::kSpeedCode:
      // s has passed Selected against the eight speed items, so it stays within the table.
      return kSpeedCodeOfItem[s];
    case C::kBitPerAxis:
    case C::kActionPerAxis: {
      // States 0, 1, 2, 3, 4 for X to B pack to 8 + 128 + 1536 + 16384 = 18056, which
      // ValueToStates splits back into the same five fields.
      const int width = row.conversion == C::kBitPerAxis ? 1 : 3;
      uint32_t v = 0;
      for (int k = 0; k < 5; ++k) v |= static_cast<uint32_t>(states[k]) << (width * k);
      return static_cast<int32_t>(v);
    }
    case C::kOutputBits: {
      uint32_t v = 0;
      for (int n = 0; n < 16; ++n) v |= (states[n] != 0 ? 1u : 0u) << n;
      return static_cast<int32_t>(v);
    }
  }
  return std::nullopt;
}

}  // namespace crvn::forms
