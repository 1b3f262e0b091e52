// The parameter card's map: its rows and orders, and the conversions of
// each kind of row in both directions.
#include "forms/param_card/param_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace crvn::forms {
namespace {

TEST(ParamMap, ReadsTheCardsParametersInItsOrderAndWritesThemInTheirs) {
  const std::vector<int> read_order = {
      86, 5,   4,   22,  88,  89,  6,   7,   8,   37,  49,  104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
      116, 117, 118, 119, 120, 121, 122, 123, 124, 29,  30,  31,  41,  51,  32,  9,   10,  11,  38,  50,  13,  57,  58,
      59,  60,  12,  53,  54,  55,  56,  14,  15,  128, 87,  92,  93,  94,  97,  98,  99,  103, 102, 101, 126, 127, 68,
      72,  71,  80,  81,  82,  85,  90,  91,  73,  69,  70,  74,  75,  78,  79,  83,  84,  61,  62,  63};
  std::vector<int> numbers;
  for (const ParamRow& row : ParameterMap()) numbers.push_back(row.number);
  EXPECT_EQ(numbers, read_order);

  const auto& write = WriteOrder();
  const std::vector<int> write_head(write.begin(), write.begin() + 12);
  EXPECT_EQ(write_head, (std::vector<int>{86, 22, 88, 89, 6, 7, 8, 37, 49, 5, 4, 104}));
  EXPECT_TRUE(std::equal(write.begin() + 11, write.end(), read_order.begin() + 11));

  std::set<std::string> names;
  size_t controls = 0;
  for (const ParamRow& row : ParameterMap()) {
    for (const std::string& name : row.controls) names.insert(name);
    controls += row.controls.size();
  }
  EXPECT_EQ(names.size(), controls) << "every control belongs to one parameter";
  EXPECT_EQ(ParameterMap()[0].controls, std::vector<std::string>{"Duplication"});
  EXPECT_EQ(FindParamRow(94)->controls[15], "CheckBoxOut16ResetNotReady");
  EXPECT_EQ(FindParamRow(124)->controls[4], "ComboBoxFDCBAction");
  EXPECT_EQ(FindParamRow(107 + 4 * 4)->controls[0], "ComboBoxBPPOL");
  EXPECT_EQ(FindParamRow(400), nullptr);
}

TEST(ParamMap, ItemListsHoldTheCardsTexts) {
  EXPECT_EQ(Items(ItemList::kInputNumber).size(), 33u);
  EXPECT_EQ(Items(ItemList::kInputNumber).front(), "Aucune");
  EXPECT_EQ(Items(ItemList::kInputNumber).back(), "32");
  EXPECT_EQ(Items(ItemList::kLimitAction)[4], "Stop Tous et vérouillage");
  EXPECT_EQ(Items(ItemList::kModbusSpeed)[6], "128000");
  EXPECT_EQ(Items(ItemList::kModbusAddress).size(), 33u);
  EXPECT_EQ(FindParamRow(38)->items, ItemList::kHomeSensAB);
  EXPECT_EQ(FindParamRow(11)->items, ItemList::kHomeSens);
}

// Board value -> control states -> the value "Envoyer" computes from them
// (none: the states write nothing).
struct MapCase {
  int number;
  int32_t board;
  std::vector<int32_t> states;
  std::optional<int32_t> written;
};

TEST(ParamMap, ConvertsBothWays) {
  const int32_t packed124 = 4 | 1 << 3 | 7 << 6 | 0 << 9 | 2 << 12;  // Z's 7 shows as the last action
  const MapCase cases[] = {
      {86, 2, {2}, 2},                 // index = v
      {86, 3, {-1}, std::nullopt},     // a value past the list selects nothing
      {5, -12345, {-12345}, -12345},   // number edit
      {104, -3, {0}, 0},               // limit input -3: "Aucune"
      {105, 1, {1}, 1},
      {29, -1, {-1}, std::nullopt},    // home input: index = v, no clamp
      {73, 1, {0}, 1},                 // index = v - 1
      {98, 0, {-1}, std::nullopt},     // 0 asks for item -1
      {98, 8, {7}, 8},
      {101, 7, {7}, 7},                // "256000"
      {101, 8, {6}, 8},                // "128000"
      {101, 0, {2}, 3},                // any other code shows "19200", which sends 3
      {101, 1, {0}, 1},
      {128, 1, {1}, 1},                // "Non"
      {128, 0, {0}, 0},                // "Oui"
      {128, 5, {0}, 0},
      {89, 1, {1}, 1},
      {89, 2, {0}, 0},
      {97, 7, {0}, 0},
      {83, 1, {1}, 1},                 // check box: checked only for 1
      {127, 2, {0}, 0},
      {62, 100, {100}, 100},           // up-down position
      {32, 0b10101, {1, 0, 1, 0, 1}, 0b10101},
      {32, -1, {1, 1, 1, 1, 1}, 0b11111},
      {124, packed124, {4, 1, 4, 0, 2}, 4 | 1 << 3 | 4 << 6 | 2 << 12},
      {87, 0x18001, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x8001},
      {50, 2, {2}, 2},                 // B's homing direction has a third item
      {11, 2, {-1}, std::nullopt},     // Z's has not
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.number) + " = " + std::to_string(c.board));
    const ParamRow* row = FindParamRow(c.number);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ValueToStates(*row, c.board), c.states);
    EXPECT_EQ(StatesToValue(*row, c.states), c.written);
  }
}

TEST(ParamMap, AnUnselectedComboOfAPackedParameterWritesNothing) {
  EXPECT_EQ(StatesToValue(*FindParamRow(124), {0, 0, -1, 0, 0}), std::nullopt);
  EXPECT_EQ(StatesToValue(*FindParamRow(32), {0, 0, 0, 0, 2}), std::nullopt);
  EXPECT_EQ(StatesToValue(*FindParamRow(101), {8}), std::nullopt);
  EXPECT_EQ(StatesToValue(*FindParamRow(32), {0, 0}), std::nullopt);
}

}  // namespace
}  // namespace crvn::forms
