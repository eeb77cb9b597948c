/*
 * Parses cab texts with parse_esd_interior and checks the areas, doors, planes, windows, seats and
 * chairs it returns. One case reads the stored cab from disk, and the others use short inline
 * texts to show which geometry block is chosen and which defaults apply. The difference between an
 * absent block, an empty one and a partly filled one matters most, since these give different
 * results for different objects.
 */
#include "tarvelo/formats/cabs/cab_interior.h"

#include "cab_fixtures.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// Wraps the body in both enclosing blocks, because geometry lists placed directly in ESD_Interior
// are not read.
InteriorDetails geometry(const std::string& body) {
  return parse_esd_interior("ESD_Interior ( InteriorGeometryInfo ( " + body + " ) )");
}

TEST(CabGeometry, ReadsTheFixtureCab) {
  const InteriorDetails cab = parse_esd_interior(testing::cab_sd_cp1251());
  ASSERT_EQ(cab.areas.size(), 1u);
  EXPECT_EQ(cab.areas[0].name, "Cabin");
  EXPECT_EQ(cab.areas[0].numbers, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(cab.areas[0].child_nodes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(cab.exterior_nodes, (std::vector<std::string>{"door_l", "door_r"}));

  // The doors stand inside the areas block and are still found.
  EXPECT_EQ(cab.interior_door_count, 2);
  ASSERT_EQ(cab.doors.size(), 2u);
  const auto& front = cab.doors[0];
  EXPECT_EQ(front.name, "Дверь");
  EXPECT_EQ(front.connects, (std::array<std::string, 2>{"Cab_L", "PLATFORM"})) << "kept as written";
  EXPECT_TRUE(front.has_position);
  EXPECT_EQ(front.radius, 1.5f);
  EXPECT_EQ(front.anim_time, 1.0f);
  EXPECT_TRUE(front.can_be_opened);
  EXPECT_FALSE(front.opened);
  EXPECT_EQ(front.parent_object, -1);
  // A single value fills the first slot and leaves the second at 0.
  EXPECT_EQ(front.soundproof, (std::array<float, 2>{0.5f, 0}));
  const auto& back = cab.doors[1];
  EXPECT_EQ(back.radius, 2.0f);
  EXPECT_TRUE(back.can_be_opened) << "canbeopened ( ) counts as 1 for a door";
  EXPECT_TRUE(back.opened);
  EXPECT_EQ(back.parent_object, -1);
  EXPECT_EQ(back.soundproof, (std::array<float, 2>{1, 1}));
  ASSERT_EQ(back.trajectory.size(), 1u);
  EXPECT_EQ(back.trajectory[0].marker, 4);

  ASSERT_EQ(cab.planes.size(), 2u);
  EXPECT_EQ(cab.planes[0].name, "floor");
  // The name of a plane is optional; without one, the six numbers start at the first value.
  EXPECT_EQ(cab.planes[1].name, "");
  EXPECT_EQ(cab.planes[1].numbers, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));

  ASSERT_EQ(cab.windows.size(), 2u);
  EXPECT_TRUE(cab.windows[0].can_be_opened);
  EXPECT_EQ(cab.windows[0].head_out_position, (std::array<float, 3>{-1, 1.8f, 0}));
  EXPECT_EQ(cab.windows[0].sms_triggers, (std::array<std::int16_t, 2>{5, 6}));
  EXPECT_FALSE(cab.windows[1].can_be_opened);
  EXPECT_EQ(cab.windows[1].anim_time, 1.0f);
  EXPECT_EQ(cab.windows[1].soundproof, (std::array<float, 2>{0, 0}));

  ASSERT_EQ(cab.seats.size(), 1u);
  EXPECT_EQ(cab.seats[0].pos1, (std::array<float, 3>{1, 0, 0}))
      << "a point block with missing values reads 0";
  EXPECT_EQ(cab.seats[0].pos2, (std::array<float, 3>{0.3f, 1, 1}));
  EXPECT_EQ(cab.seats[0].radius, 3.0f);
  EXPECT_EQ(cab.seats[0].head_out_window, "left");
  ASSERT_EQ(cab.chairs.size(), 1u);
  EXPECT_EQ(cab.chairs[0].pos2, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(cab.chairs[0].pos3, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(cab.chairs[0].radius, 1.5f);
}

TEST(CabGeometry, SearchesLevelByLevel) {
  // Nested one level down, and the first of two at the same depth.
  const InteriorDetails nested = parse_esd_interior(
      "ESD_Interior ( Wrapper ( InteriorGeometryInfo ( ExteriorNodes ( 1 first ) ) ) "
      "Other ( InteriorGeometryInfo ( ExteriorNodes ( 1 second ) ) ) )");
  // At equal depth the block that comes first in the text is chosen, and the second one is not
  // merged in.
  EXPECT_EQ(nested.exterior_nodes, (std::vector<std::string>{"first"}));
  const InteriorDetails shallow = parse_esd_interior(
      "ESD_Interior ( A ( B ( InteriorGeometryInfo ( ExteriorNodes ( 1 deep ) ) ) ) "
      "C ( InteriorGeometryInfo ( ExteriorNodes ( 1 shallow ) ) ) )");
  // The block under C comes later in the text but lies one level higher, so it wins over the
  // deeper one.
  EXPECT_EQ(shallow.exterior_nodes, (std::vector<std::string>{"shallow"}));
  EXPECT_TRUE(parse_esd_interior("ESD_Interior ( ExteriorNodes ( 1 x ) )").exterior_nodes.empty());
}

TEST(CabGeometry, DefaultsOfDoorsWindowsSeatsAndChairs) {
  const InteriorDetails cab = geometry(
      "InteriorDoors ( InteriorDoor ( ) InteriorDoor ( CanBeOpened ( 0 ) Radius ( ) SmsTriggers ( 70000 -3 ) "
      ") Other ( ) ) "
      "InteriorWindows ( InteriorWindow ( CanBeOpened ( ) Opened ( ) Position ( 1 ) ) ) "
      "InteriorSeats ( InteriorSeat ( ) ) "
      "InteriorChairs ( Chair ( Position ( 1 2 3 ) ) Chair ( Pos2 ( 7 ) ) )");
  // The count covers InteriorDoor blocks and leaves out the unrelated Other block.
  EXPECT_EQ(cab.interior_door_count, 2);
  ASSERT_EQ(cab.doors.size(), 2u);
  EXPECT_FALSE(cab.doors[0].has_position);
  // An explicit 0 is respected, unlike an empty block, which counts as 1 for a door.
  EXPECT_FALSE(cab.doors[1].can_be_opened);
  // An empty Radius block gives the door default of 1.5, not 0.
  EXPECT_EQ(cab.doors[1].radius, 1.5f);
  // Trigger numbers are clamped to the 16-bit range, so 70000 becomes 32767 instead of wrapping
  // round to 4464.
  EXPECT_EQ(cab.doors[1].sms_triggers, (std::array<std::int16_t, 2>{32767, -3}));
  ASSERT_EQ(cab.windows.size(), 1u);
  // An empty CanBeOpened block means no for a window, the opposite of a door, while an empty
  // Opened block means yes.
  EXPECT_FALSE(cab.windows[0].can_be_opened);
  EXPECT_TRUE(cab.windows[0].opened);
  // One coordinate is enough for the position to count as given.
  EXPECT_TRUE(cab.windows[0].has_position);
  EXPECT_EQ(cab.seats[0].radius, 3.0f);
  ASSERT_EQ(cab.chairs.size(), 2u);
  EXPECT_EQ(cab.chairs[0].pos1, (std::array<float, 3>{1, 2, 3}));
  // A chair with just Position uses that point for pos3 as well as for pos1.
  EXPECT_EQ(cab.chairs[0].pos3, (std::array<float, 3>{1, 2, 3}));
  // Coordinates left out of a point block read as 0.
  EXPECT_EQ(cab.chairs[1].pos2, (std::array<float, 3>{7, 0, 0}));
  EXPECT_EQ(cab.chairs[1].skip, "") << "skip blocks are dropped by the text reader";
}

}  // namespace
}  // namespace tarvelo::formats
