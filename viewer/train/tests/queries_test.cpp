// The view's small answers: wide names as UTF-8, the rail condition from the setting and the
// weather, and the distances that decide what is near.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tarvelo/viewer/train/text/utf8_text.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

TEST(Utf8Text, PairsJoinAndLoneSurrogatesBecomeTheReplacementCharacter) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Маршрут", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x88\xD1\x80\xD1\x83\xD1\x82"},
      {u"\U0001F682", "\xF0\x9F\x9A\x82"},
      {std::u16string(1, char16_t(0xD83D)) + u"a",
       "\xEF\xBF\xBD"
       "a"},                                                          // high alone
      {u"a" + std::u16string(1, char16_t(0xDE82)), "a\xEF\xBF\xBD"},  // low alone
      {std::u16string{char16_t(0xDE82), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"", ""},
  };
  for (const auto& [wide, utf8] : cases) EXPECT_EQ(to_utf8_text(wide), utf8);
}

TEST(TrainViewQueries, RailConditionFollowsTheSettingAndTheWeather) {
  testing::DemoView demo;
  // setting, weather (0 clear, 1 snow, 2 rain), code
  const std::tuple<int, int, int> cases[] = {{0, 2, 0}, {1, 0, 1}, {1, 2, 2}, {1, 1, 3}, {2, 2, 1}, {3, 0, 2},
                                             {4, 0, 3}, {5, 0, 4}, {6, 0, 5}, {9, 0, 5}, {-1, 0, 5}};
  for (const auto& [setting, weather, code] : cases) {
    demo.view->frame.rail_setting = setting;
    demo.view->weather = static_cast<std::uint8_t>(weather);
    EXPECT_EQ(demo.view->rail_condition_code(), code) << setting << " " << weather;
  }
}

TEST(TrainViewQueries, DistancesLookAtTheEndsOfTrainsOnTheGround) {
  testing::DemoView demo;
  EXPECT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  EXPECT_NE(demo.place("Demo_Light", 600), 0u);
  const TrainView& view = *demo.view;
  const TrainView::Unit& player = view.units[0];
  const TrainView::Unit& other = view.units[1];
  EXPECT_EQ(view.distance_from_player(player), 0.0f);
  // The player's front stands at 300 m up node 2; the other train's rear about 600 m up less
  // its length.
  const float front = player.current_positions[0][0].z;
  const float other_rear = other.current_positions.back()[1].z;
  EXPECT_NEAR(view.distance_from_player(other), other_rear - front, 0.01);
  // Height does not count; a point beside the line is as far as it lies sideways.
  EXPECT_NEAR(view.distance_to_unit(other, {30.0f, 500.0f, other_rear}), 30.0f, 0.01);
  TrainView::Unit unplaced;
  EXPECT_EQ(view.distance_to_unit(unplaced, {1000.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(view.distance_from_player(unplaced), 0.0f);
}

}  // namespace
}  // namespace tarvelo::viewer
