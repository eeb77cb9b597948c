/*
 * Checks that car spawner lists are parsed from text and loaded from a route folder. The parsing
 * tests hand short strings straight to parse_carspawn, while the last test mounts and indexes the
 * fixture folder in a Vfs before load_carspawn looks in it. Both ways share expect_defaults, which
 * holds the values an item ends up with when a field is absent or rejected.
 */
#include "tarvelo/formats/route/car_spawner.h"

#include <gtest/gtest.h>

#include "tarvelo/core/vfs.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

void expect_defaults(const CarSpawnerItem& item) {
  EXPECT_EQ(item.length, 5.0f);
  EXPECT_EQ(item.spread, 1.0f);
  EXPECT_EQ(item.acceleration, (std::array<float, 2>{0.5f, 1.0f}));
  EXPECT_EQ(item.max_velocity, 33.0f);
  EXPECT_EQ(item.sound_file, "");
}

TEST(CarSpawner, DefaultsRepairMissingAndNonPositiveValues) {
  // The first item leaves out its numbers and the second gives -2, 0, a word, nan and -1, so both
  // must end up with the same defaults. The item without a shape and the one inside the comment
  // are dropped, which leaves two.
  const CarSpawnerList list = parse_carspawn(
      "carspawneritem ( car.s )\n"
      "CarSpawnerItem ( car.s -2 CarMaxVelocity ( 0 ) CarSpread ( x ) CarAcceleration ( nan -1 ) )\n"
      "carspawneritem ( )\n"
      "comment ( carspawneritem ( hidden.s ) )\n");
  EXPECT_EQ(list.error, "");
  ASSERT_EQ(list.items.size(), 2u);
  for (const CarSpawnerItem& item : list.items) {
    EXPECT_EQ(item.shape, "car.s");
    expect_defaults(item);
  }
}

TEST(CarSpawner, ItemsInsideAnotherBlockAreNotItems) {
  EXPECT_TRUE(parse_carspawn("list ( carspawneritem ( car.s ) )").items.empty());
  // Three bytes: the mark FF FE and half of a UTF-16 unit.
  const CarSpawnerList odd = parse_carspawn("\xFF\xFE\x41");
  EXPECT_EQ(odd.error, "UTF-16LE file has an odd byte count.");
  EXPECT_TRUE(odd.items.empty());
}

TEST(CarSpawner, LoadsFromTheRouteFolder) {
  core::Vfs vfs;
  vfs.mount_folder(testing::fixture_path(""), core::MountOptions{});
  vfs.rebuild_index();
  const CarSpawnerList list = load_carspawn(vfs, *core::VirtualPath::parse("CarSpawn_Route"));
  ASSERT_EQ(list.error, "");
  ASSERT_EQ(list.items.size(), 2u);
  const CarSpawnerItem& saloon = list.items[0];
  EXPECT_EQ(saloon.shape, "Cars\\Saloon.s");
  EXPECT_EQ(saloon.length, 4.5f);
  EXPECT_EQ(saloon.spread, 2.0f);
  EXPECT_EQ(saloon.acceleration, (std::array<float, 2>{0.8f, 1.6f}));
  EXPECT_EQ(saloon.max_velocity, 25.0f);
  EXPECT_EQ(saloon.sound_file, "saloon.sms");
  EXPECT_EQ(list.items[1].shape, "van.s");
  expect_defaults(list.items[1]);

  // A folder that yields no spawner items gives an empty list, not an error.
  const CarSpawnerList none = load_carspawn(vfs, *core::VirtualPath::parse("terrain"));
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.items.empty());
}

}  // namespace
}  // namespace tarvelo::formats
