/*
 * Feeds shape-descriptor text to the exterior-details reader and compares the returned struct
 * field by field. A complete cp1251 fixture checks that doors, ladders, planes, ledges and wagon
 * objects are all filled from one text. The second test uses tiny inline bodies to fix defaults,
 * flag rules and the empty results given for unusable input.
 */
#include "tarvelo/formats/stock/exterior_details.h"

#include "cabs/cab_fixtures.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// The closing parenthesis is added here, so a body must have balanced parentheses of its own.
ExteriorDetails details(const std::string& body) {
  return parse_esd_exterior_details("ESD_Exterior_Details ( " + body + " )");
}

TEST(ExteriorDetails, ReadsTheFixtureNestedInTheShapeBlock) {
  const ExteriorDetails car = parse_esd_exterior_details(testing::cab_sd_cp1251());
  ASSERT_EQ(car.doors.size(), 1u);
  const auto& door = car.doors[0];
  EXPECT_EQ(door.name, "Левая дверь");
  EXPECT_EQ(car.door_names, (std::vector<std::string>{"Левая дверь"}));
  EXPECT_EQ(door.connects, (std::array<std::string, 2>{"cab_l", "platform"}));
  EXPECT_EQ(door.parent_object, -1);
  EXPECT_EQ(door.radius, 2.0f);
  EXPECT_EQ(door.anim_time, 1.0f);
  EXPECT_TRUE(door.can_be_opened);
  EXPECT_FALSE(door.has_position);
  EXPECT_TRUE(door.has_plane);
  EXPECT_EQ(door.plane.numbers, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));

  ASSERT_EQ(car.ladders.size(), 1u);
  EXPECT_EQ(car.ladders[0].connects, (std::array<std::string, 2>{"ground", "cab"}));
  EXPECT_EQ(car.ladders[0].radius, 0.5f);
  EXPECT_EQ(car.ladders[0].trajectory.size(), 1u);

  ASSERT_EQ(car.planes.size(), 2u);
  EXPECT_EQ(car.planes[0].numbers, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(car.planes[0].exit);
  EXPECT_TRUE(car.planes[0].wagon_back);
  EXPECT_FALSE(car.planes[0].wagon_front);
  EXPECT_EQ(car.planes[1].numbers, (std::array<float, 6>{1, 2, 3, 0, 0, 0}));
  EXPECT_FALSE(car.planes[1].exit);

  ASSERT_EQ(car.ledges.size(), 2u);
  EXPECT_EQ(car.ledges[0].size(), 1u);
  EXPECT_TRUE(car.ledges[1].empty()) << "a ledge without trajectory still counts";

  ASSERT_EQ(car.wagon_objects.size(), 2u);
  EXPECT_EQ(car.wagon_objects[0].name, "pantograph1");
  EXPECT_EQ(car.wagon_objects[0].state_count, 3);
  // Four key frames stand beside a state count of 3, so neither can be worked out from the other.
  EXPECT_EQ(car.wagon_objects[0].state_key_frames, (std::vector<float>{0, 0.5f, 0, 1}));
  EXPECT_TRUE(car.wagon_objects[0].first_state_invisible);
  EXPECT_EQ(car.wagon_objects[1].name, "door");
  EXPECT_EQ(car.wagon_objects[1].state_count, 2);
}

TEST(ExteriorDetails, SmallCasesAndEmptyResults) {
  // The first six values of a plane are read as numbers by position, and flags are looked for only
  // after them. In the first plane "exit" is the sixth value, so it becomes 0 and sets no flag. In
  // the second the unknown x is passed over and Wagon_Front still counts.
  const ExteriorDetails planes = details(
      "ExteriorPlanes ( ExteriorPlane ( 1 2 3 4 5 exit ) ExteriorPlane ( 1 2 3 4 5 6 x Wagon_Front ) )");
  ASSERT_EQ(planes.planes.size(), 2u);
  EXPECT_FALSE(planes.planes[0].exit) << "index 5 is a number";
  EXPECT_EQ(planes.planes[0].numbers[5], 0.0f);
  EXPECT_TRUE(planes.planes[1].wagon_front);

  // The leading 2 in ChildNodes is a count, not a name, and the lone 1 in StateKeyFrames gives no
  // key frame. An empty NumStates falls back to 2 states.
  const ExteriorDetails objects = details(
      "WagonObjects ( A ( FirstStateInvisible ( 0.0 ) StateKeyFrames ( 1 ) ChildNodes ( 2 n1 n2 ) NumStates "
      "( ) AnimTime ( 3 ) ) )");
  ASSERT_EQ(objects.wagon_objects.size(), 1u);
  EXPECT_FALSE(objects.wagon_objects[0].first_state_invisible);
  EXPECT_TRUE(objects.wagon_objects[0].state_key_frames.empty());
  EXPECT_EQ(objects.wagon_objects[0].child_nodes, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(objects.wagon_objects[0].state_count, 2);
  EXPECT_EQ(objects.wagon_objects[0].anim_time, 3.0f);

  const ExteriorDetails door =
      details("ExteriorDoors ( ExteriorDoor ( Radius ( ) CanBeOpened ( 0 ) Position ( 1 2 3 ) ) )");
  // An empty Radius block gives 2.0 rather than 0.
  EXPECT_EQ(door.doors[0].radius, 2.0f);
  EXPECT_FALSE(door.doors[0].can_be_opened);
  EXPECT_TRUE(door.doors[0].has_position);

  EXPECT_EQ(details("Animations ( AnimNode ( Name ( fan ) ) )").animations.at(0).name, "fan");
  // Doors count only inside an ESD_Exterior_Details block.
  EXPECT_TRUE(
      parse_esd_exterior_details("ESD_Interior ( ExteriorDoors ( ExteriorDoor ( ) ) )").doors.empty());
  // FF FE marks UTF-16LE, and one byte after it cannot make a character, so the result is empty.
  // The literal is split because E is a hex digit and would otherwise join the escape before it.
  EXPECT_TRUE(parse_esd_exterior_details("\xFF\xFE"
                                         "E")
                  .doors.empty());
}

}  // namespace
}  // namespace tarvelo::formats
