// What the locomotive DLLs are given of the world, written by the view into a DLL set without a
// host, over the demo's goods train: the items each way, the reach, the limits and the taped car.

#include <gtest/gtest.h>

#include <limits>

#include "../train_view_fixture.h"
#include "core/train_model.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer::testing {
namespace {

struct WorldView : DemoView {
  WorldView() {
    train = place("Demo_Goods", 300, kRoleDriven);
    view->dlls.install_for_tests(std::make_unique<LegacyDlls>());
  }
  trainplugin::LegacyWorld& world() { return view->dlls.set_for_tests()->world; }
  std::uint64_t train = 0;
};

TEST(DllWorld, ItemsAheadUnderAndBehindTheTrainWithoutSignalsAtLeast5000MetresEachWay) {
  WorldView w;
  ASSERT_NE(w.train, 0u);
  w.view->day.set_time_of_day(36000.7);
  w.view->feed_world();
  const trainplugin::LegacyWorld& world = w.world();
  EXPECT_EQ(world.time_of_day, 36000);
  EXPECT_EQ(world.look_ahead, 5000.0f) << "the DLLs asked for nothing";
  ASSERT_NE(world.track_database, nullptr);
  const double length = w.view->player_unit().train->length();
  std::size_t ahead = 0, behind = 0;
  for (const dllhost::ItemAhead& item : world.items_ahead) {
    ASSERT_LT(item.item, world.track_database->items.size());
    EXPECT_NE(world.track_database->items[item.item].kind, formats::TrackItemKind::Signal);
    if (item.kind == 2) {
      EXPECT_GT(item.distance, 0);
      EXPECT_EQ(item.value, -item.distance);
      ++behind;
      continue;
    }
    // From the front ahead, negative under the train; from the rear forwards.
    EXPECT_NEAR(item.value - item.distance, length, 0.01);
    EXPECT_EQ(item.kind, item.distance >= 0 ? 1 : 4);
    ++ahead;
  }
  EXPECT_GT(ahead, 0u);
  EXPECT_GE(w.view->dlls.searched_ahead(), 0.0);
  EXPECT_LE(w.view->dlls.searched_ahead(), 5000.0 + 1e-6);
  EXPECT_GT(w.view->dlls.searched_behind(), 0.0) << "the line goes on 300 m behind the front";
  (void)behind;

  // The limits: in force and the next within 3000 m; the cab signal's and the rest none.
  EXPECT_GT(world.speed_limits[0], 0);
  for (const int i : {3, 6, 7, 8}) EXPECT_EQ(world.speed_limits[i], -1.0f) << i;
  EXPECT_EQ(world.next_limit, world.speed_limits[1]);
}

TEST(DllWorld, AnItemUnderTheTrainCountsFromItsFront) {
  WorldView w;
  ASSERT_NE(w.train, 0u);
  w.view->feed_world();
  // Move the train so that the first item ahead (past the 600 m of node 2, on node 4) lies under
  // its middle.
  const double length = w.view->player_unit().train->length();
  const dllhost::ItemAhead* first = nullptr;
  for (const dllhost::ItemAhead& item : w.world().items_ahead)
    if (item.kind == 1 && (!first || item.distance < first->distance)) first = &item;
  ASSERT_TRUE(first);
  ASSERT_GT(first->distance, 300.0f);
  const double offset = first->distance - 300 + length / 2;
  DemoView moved;
  ASSERT_EQ(moved.view->place_consist("Demo_Goods", {4, offset, true}, kRoleDriven), "");
  moved.view->dlls.install_for_tests(std::make_unique<LegacyDlls>());
  moved.view->feed_world();
  bool under = false;
  for (const dllhost::ItemAhead& item : moved.view->dlls.set_for_tests()->world.items_ahead)
    if (item.kind == 4) {
      EXPECT_LT(item.distance, 0);
      EXPECT_GT(item.value, 0);
      under = true;
    }
  EXPECT_TRUE(under);
}

TEST(DllWorld, WithoutANetworkNoItemsButTheLimitsAndTheTapeCar) {
  WorldView w;
  ASSERT_NE(w.train, 0u);
  w.view->feed_world();
  ASSERT_FALSE(w.world().items_ahead.empty());
  EXPECT_EQ(w.world().control_holder, -1) << "no tape";

  // The tape on a car of another train, then on the driven train's second car.
  const std::uint64_t other = w.place("Demo_Light", 150, kRoleStanding);
  ASSERT_NE(other, 0u);
  w.view->tape.record_car(w.view->units.back().cars[0].id);
  w.view->feed_world();
  EXPECT_EQ(w.world().control_holder, std::numeric_limits<std::int32_t>::max());
  w.view->tape.record_car(w.view->player_unit().cars[1].id);
  w.view->player_unit().dll_group = 0;
  w.view->feed_world();
  EXPECT_EQ(w.world().control_holder, 1);

  // A train that stands on no track: no items and no database; the limits are set all the same.
  const simulation::TrainCar& engine = w.view->player_unit().train->cars()[0];
  w.view->player_unit().train = std::make_unique<simulation::Train>(
      std::vector<simulation::Train::CarSpec>{{engine.type, 0, 0, {}}}, simulation::TrainSettings{});
  w.world().speed_limits.fill(7.0f);
  w.view->feed_world();
  EXPECT_TRUE(w.world().items_ahead.empty());
  EXPECT_EQ(w.world().track_database, nullptr);
  EXPECT_EQ(w.world().speed_limits[3], -1.0f);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
