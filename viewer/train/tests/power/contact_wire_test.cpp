// The contact wire's frame over the demo: only electric locomotives count for the player's
// train, and the wire's burn records become the player's message, the last one staying.

#include <gtest/gtest.h>

#include "power/power_fixture.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer::testing {
namespace {

TEST(ContactWire, OnlyAnElectricLocomotiveCountsEvenWithPantographsInItsShape) {
  ElectricTrain t(kRoleDriven);
  ASSERT_EQ(t.view->units.size(), 1u);
  t.give_pantographs(5);
  t.view->update_contact_wire();
  EXPECT_FALSE(t.view->line_supply.has_electric());
  t.make_electric();
  t.view->update_contact_wire();
  EXPECT_TRUE(t.view->line_supply.has_electric());
  // The demo has no wire: nothing is found on it.
  EXPECT_EQ(t.view->line_supply.supply(), (std::array<float, 2>{0.0f, 0.0f}));
}

TEST(ContactWire, BurnsTellTheCarOfThePlayersTrainAndOnlyATrainOfAnyOther) {
  set_language(1);
  ElectricTrain t(kRoleDriven);
  const std::uint64_t player = t.unit().train->id();
  const std::uint64_t other = t.place("Demo_Goods", 600);
  ASSERT_NE(other, 0u);
  const struct {
    const char* what;
    std::vector<simulation::WireBurn> burns;
    const char* message;
  } cases[] = {
      {"two burns: the second stays",
       {{player, 0, 900.0f}, {player, 1, 1200.4f}},
       "car 2 burnt the contact wire (1200 A at a pantograph)"},
      {"another train", {{other, 0, 700.0f}}, "a train burnt the contact wire (700 A at a pantograph)"},
      {"a train that left",
       {{player, 0, 800.0f}, {other + 1000, 3, 650.0f}},
       "a train burnt the contact wire (650 A at a pantograph)"},
  };
  for (const auto& c : cases) {
    t.view->windows.show_message({});
    t.view->electrification->burns = c.burns;
    t.view->update_contact_wire();
    EXPECT_EQ(t.view->windows.message(), c.message) << c.what;
    EXPECT_TRUE(t.view->electrification->burns.empty()) << c.what;
  }
  set_language(0);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
