// The window's message area: how long a text stands, how many stand at once, and what the
// capture's report is told.
#include <gmock/gmock.h>

#include "tarvelo/viewer/scenes/scene/screen_messages.h"

namespace tarvelo::viewer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ScreenMessages, TextsStandTheirTimeALastingOneStaysAndTheNewestFewAreShown) {
  ScreenMessages area;
  area.add("gone", 0.0, true);
  area.add("a", 1.0);
  area.add("", 1.5);  // nothing to read
  area.add("b", 2.0);
  EXPECT_THAT(area.shown(2.0), ElementsAre("gone", "a", "b"));
  const double a_ends = 1.0 + ScreenMessages::kShownSeconds;
  EXPECT_THAT(area.shown(a_ends), ElementsAre("gone", "b"));
  EXPECT_THAT(area.shown(1e6), ElementsAre("gone"));
  for (const char* text : {"c", "d", "e", "f"}) area.add(text, 3.0);
  EXPECT_EQ(area.shown(3.0).size(), ScreenMessages::kMostShown);
  EXPECT_THAT(area.shown(3.0), ElementsAre("c", "d", "e", "f"));
  // The report hears of every text, also of those that had no room or time left.
  EXPECT_THAT(area.history(), ElementsAre("gone", "a", "b", "c", "d", "e", "f"));
  EXPECT_THAT(ScreenMessages().shown(0.0), IsEmpty());
}

}  // namespace
}  // namespace tarvelo::viewer
