// The labels of a Brakes.dll cab read into valve positions, charging pressures and modes.
#include <gtest/gtest.h>

#include <tarvelo/formats/stock/engine_definition.h>

#include "tarvelo/trainplugin/settings/cab_brake_tables.h"

namespace tarvelo::trainplugin {
namespace {

// Plain numerals count from zero up to IV as 3. V with a letter after it, Latin or Cyrillic, is 4,
// which moves the bare V to 5 and VI to 6. Brackets, dots, dashes and blanks around them do not
// matter; "VII" and an empty label give -1.
TEST(CabBrakeTables, ValveLabelsInRomanAndInWords) {
  const struct {
    const char* label;
    std::int32_t position;
  } cases[] = {
      {"I", 0},
      {"II", 1},
      {"III", 2},
      {"IV", 3},
      {"V\xD0\xB0", 4} /* Cyrillic а */,
      {"V\xD1\x8D", 4},
      {"V", 5},
      {"VI", 6},
      {"[V.]", 5},
      {" v-a ", 4},
      {"Перекрыша без питания", 2},
      {"Перекрыша с питанием", 3},
      {"Экстренное", 6},
      {"Поездное", 1},
      {"Зарядка", 0},
      {"Служебное", 5},
      {"VII", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_crane_position(c.label), c.position) << c.label;
}

// Comma and point both work as the decimal mark, and words before or after the number are skipped.
// "9.0" and "2" give 0 just like a label without a number, so finding digits alone is not enough.
TEST(CabBrakeTables, ReducerLabelsGiveTheirFirstNumber) {
  const struct {
    const char* label;
    float pressure;
  } cases[] = {{"5,0", 5.0f}, {"5.2 кгс/см2", 5.2f}, {"Ступень 4.5", 4.5f}, {"9.0", 0}, {"2", 0}, {"нет", 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(parse_reducer_pressure(c.label), c.pressure) << c.label;
}

TEST(CabBrakeTables, TablesFromTheNamedSwitches) {
  formats::InteriorDetails cab;
  // The engine definition refers to switches by id, so each one added here needs its own.
  const auto add = [&](std::int32_t id, std::int32_t states, std::vector<std::string> hints) {
    formats::InteriorDetails::Switch s;
    s.id = id;
    s.state_count = states;
    s.state_hints = std::move(hints);
    cab.switches.push_back(s);
  };
  // The middle label is unknown on purpose: it must give -1 in its place without shifting or
  // spoiling its neighbours.
  add(1, 3, {"II", "Непонятно", "VI"});
  add(2, 3, {"Двойная тяга", "Экстренное", "Поездное"});
  add(3, 2, {"5,0", "б/н"});
  // Switches 4 and 5 have no labels, so only their state counts can decide.
  add(4, 7, {});
  add(5, 6, {});
  formats::EngineDefinition brakes;
  brakes.br_395id1 = 1;
  brakes.br_kkid1 = 2;
  brakes.br_redid1 = 3;
  CabBrakeTables t = make_cab_brake_tables(brakes, cab);
  EXPECT_EQ(t.valve_positions, (std::vector<std::int8_t>{1, -1, 6}));
  EXPECT_EQ(t.combined_modes, (std::vector<std::uint8_t>{1, 2, 0}));
  EXPECT_EQ(t.reducer_pressures, (std::vector<float>{5.0f, 0.0f}));

  brakes.br_395id1 = 4;  // no label reads: seven states are the seven positions
  EXPECT_EQ(make_cab_brake_tables(brakes, cab).valve_positions,
            (std::vector<std::int8_t>{0, 1, 2, 3, 4, 5, 6}));
  // Six states do not match the seven positions, so no table is made up.
  brakes.br_395id1 = 5;
  EXPECT_TRUE(make_cab_brake_tables(brakes, cab).valve_positions.empty());
  brakes.br_395id1 = -1;
  brakes.br_kkid1 = 9;  // no such switch
  t = make_cab_brake_tables(brakes, cab);
  EXPECT_TRUE(t.valve_positions.empty());
  EXPECT_TRUE(t.combined_modes.empty());
}

}  // namespace
}  // namespace tarvelo::trainplugin
