// The cab's interior doors and windows: roots, opening, movement and the nodes they free.
#include <gtest/gtest.h>

#include "cab_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::add_node;
using testing::add_turn;
using testing::cab_over;

formats::InteriorDetails::Door door(const std::string& name, std::int32_t parent = -1, float anim_time = 1) {
  formats::InteriorDetails::Door d;
  d.name = name;
  d.parent_object = parent;
  d.anim_time = anim_time;
  d.sms_triggers = {48, 49};
  return d;
}

// A root with a door node and its handle below it, and a window node.
formats::ShapeModel doors_shape() {
  formats::ShapeModel shape;
  add_node(shape, "CAB", -1, glm::vec3(0), glm::vec3(-1), glm::vec3(1));
  const std::int32_t k = add_node(shape, "DOOR", 0, glm::vec3(1, 0, 0), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_turn(shape, k, 30, 90);
  add_node(shape, "HANDLE", 1, glm::vec3(0, 0, 0.2f), glm::vec3(-0.02f), glm::vec3(0.02f));
  add_node(shape, "KNOB", 2, glm::vec3(0, 0, 0.02f), glm::vec3(-0.01f), glm::vec3(0.01f));
  const std::int32_t w = add_node(shape, "PANE", 0, glm::vec3(-1, 0, 0), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_turn(shape, w, 10, 90);
  return shape;
}

TEST(CabDoors, LinkedDoorsFindTheirRootAndOpenTogetherOnce) {
  formats::InteriorDetails interior;
  interior.doors = {door("DOOR"), door("OTHER", 0), door("LOOP_A", 3), door("LOOP_B", 2), door("SELF", 4)};
  auto cab = cab_over(doors_shape(), interior);
  const std::size_t roots[] = {0, 0, 3, 2, 4};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(cab->door_root(i), roots[i]) << i;
  EXPECT_EQ(cab->door_root(9), 9u);
  EXPECT_EQ(cab->doors[0].nodes, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(cab->doors[0].frames, 30.0f);
  cab->open_door(1);
  cab->open_door(1);
  cab->open_door(0);
  cab->open_door(99);
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48}));
  EXPECT_TRUE(cab->take_events().empty());
  EXPECT_TRUE(cab->doors[1].open);
  EXPECT_EQ(cab->doors[1].position, 1.0f);
  EXPECT_EQ(cab->excluded_parts, (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
  // The two doors naming each other end their walks and stay in step.
  cab->doors[2].open = true;
  cab->animate_doors(0.5f);
  EXPECT_EQ(cab->doors[2].position, cab->doors[3].position);
}

TEST(CabDoors, ALoopingNodeTreeEndsTheDoorsNodeList) {
  formats::ShapeModel shape = doors_shape();
  shape.hierarchy = {-1, 3, 1, 2, 4};  // the door, handle and knob are each other's parents; the pane its own
  formats::InteriorDetails interior;
  interior.doors = {door("DOOR"), door("PANE")};
  const auto cab = cab_over(shape, interior);
  EXPECT_EQ(cab->doors[0].nodes, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(cab->doors[1].nodes, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(cab->part_owner, (std::vector<std::int32_t>(5, 0)));
}

TEST(CabDoors, DoorsMoveOverTheirTimeAndCountAsOpenFromSixTenths) {
  formats::InteriorDetails interior;
  interior.doors = {door("DOOR", -1, 0.02f), door("NO_NODE")};
  interior.doors[0].connects = {"cab", "exterior"};
  interior.doors[0].soundproof = {0.2f, 0.8f};
  formats::InteriorDetails::Window pane;
  pane.name = "Pane";
  pane.anim_time = 2;
  interior.windows = {pane};
  auto cab = cab_over(doors_shape(), interior);
  cab->rooms = build_cab_rooms(cab->interior);
  cab->doors[0].open = true;
  cab->windows[0].open = true;
  cab->animate_doors(0.59f);  // 0.02 s is taken as 1 s
  EXPECT_FLOAT_EQ(cab->doors[0].position, 0.59f);
  EXPECT_FALSE(cab->door_is_open(0));
  EXPECT_EQ(cab->excluded_parts, (std::vector<std::uint8_t>(5, 0)));
  cab->animate_doors(0.02f);
  EXPECT_TRUE(cab->door_is_open(0));
  EXPECT_EQ(cab->excluded_parts, (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
  cab->animate_doors(5.0f);
  EXPECT_EQ(cab->doors[0].position, 1.0f);
  EXPECT_FLOAT_EQ(cab->windows[0].position, 1.0f);
  EXPECT_TRUE(cab->door_is_open(1));  // without a node it never stands in the way
  EXPECT_EQ(cab->window_by_name("PANE"), 0u);
  EXPECT_FALSE(cab->window_by_name("door"));
  EXPECT_FLOAT_EQ(cab->room_openness(-1, 0), 0.8f);  // the open door, into room 0 by its unknown name
  // A window never frees its nodes.
  EXPECT_EQ(cab->excluded_parts[4], 0);

  // Without a geometry a door is open exactly when its target is.
  CabView bare;
  bare.interior = interior;
  bare.doors = {{-1, 0, 0.7f, false, {}}, {-1, 0, 0.0f, true, {}}};
  EXPECT_FALSE(bare.door_is_open(0));
  EXPECT_TRUE(bare.door_is_open(1));
  EXPECT_FALSE(bare.door_is_open(2));
}

}  // namespace
}  // namespace tarvelo::viewer
