// The floors of a cab with interior planes: a flat floor, a raised step and a ramp, and an open
// door's opening that only counts while the door is open.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"

namespace tarvelo::viewer::testing {
namespace {

// A cab 2 m wide from z = 2 to z = -2: its floor at 0, a step 0.3 m high over its front metre,
// a ramp beside it rising from 0 to 0.5 m, a plane with its corners the wrong way round, one of
// no numbers, and a door opening at x 1..1.6 at 0.1 m.
void build(CabView& cab) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  cab.interior.planes = {{"floor", {-1, 0, 2, 1, 0, -2}},
                         {"step", {-1, 0.3f, -1, 0, 0.3f, -2}},
                         {"ramp", {2, 0, 2, 3, 0.5f, -2}},
                         {"backwards", {1, 0, -2, -1, 0, 2}},
                         {"broken", {nan, 0, 2, 1, 0, -2}}};
  formats::InteriorDetails::Door door;
  door.plane.numbers = {1, 0.1f, 0.5f, 1.6f, 0.1f, -0.5f};
  cab.interior.doors.push_back(door);
  cab.doors.resize(1);
}

TEST(CabFloors, TheHighestFloorUnderAPointBelowTheLimit) {
  CabView cab;
  build(cab);
  const struct {
    float x, z, below;
    int kind;
    std::size_t index;
    float height;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, PlaneFloor::kPlane, 0, 0.0f},
      {-0.5f, -1.5f, 1.0f, PlaneFloor::kPlane, 1, 0.3f},  // the step over the floor
      {-0.5f, -1.5f, 0.2f, PlaneFloor::kPlane, 0, 0.0f},  // the step too high: the floor
      {-1.0f, -2.0f, 1.0f, PlaneFloor::kPlane, 1, 0.3f},  // corners belong to it
      {2.5f, 0.0f, 1.0f, PlaneFloor::kPlane, 2, 0.25f},   // half up the ramp
      {2.5f, -2.0f, 1.0f, PlaneFloor::kPlane, 2, 0.5f},
      {1.3f, 0.0f, 1.0f, PlaneFloor::kNone, 0, 0.0f},  // the door is closed
      {5.0f, 0.0f, 1.0f, PlaneFloor::kNone, 0, 0.0f},
      {0.0f, 0.0f, 0.0f, PlaneFloor::kNone, 0, 0.0f},  // strictly below the limit
  };
  for (const auto& c : cases) {
    const PlaneFloor floor = plane_floor(cab, c.x, c.z, c.below);
    EXPECT_EQ(floor.kind, c.kind) << c.x << " " << c.z << " " << c.below;
    if (floor.kind == PlaneFloor::kNone) continue;
    EXPECT_EQ(floor.index, c.index) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(floor.height, c.height) << c.x << " " << c.z;
  }
  cab.doors[0].open = true;
  const PlaneFloor opening = plane_floor(cab, 1.3f, 0.0f, 1.0f);
  EXPECT_EQ(opening.kind, PlaneFloor::kDoorOpening);
  EXPECT_EQ(opening.index, 0u);
  EXPECT_FLOAT_EQ(opening.height, 0.1f);
  // Above the floor at its edge, the opening is the higher.
  EXPECT_EQ(plane_floor(cab, 1.0f, 0.0f, 1.0f).kind, PlaneFloor::kDoorOpening);

  EXPECT_TRUE(has_floor_at(cab, glm::vec3(-0.5f, 0.0f, -1.5f), 1.81f));
  EXPECT_FALSE(has_floor_at(cab, glm::vec3(5.0f, 0.0f, 0.0f), 1.81f));
  EXPECT_FALSE(has_floor_at(CabView(), glm::vec3(0.0f), 1.81f)) << "no planes, no floor";
}

TEST(CabFloors, TheNearestFloorPointWithinReach) {
  CabView cab;
  build(cab);
  // Off the floor's side by 0.2 m: back onto its edge.
  std::optional<glm::vec3> p = nearest_floor_point(cab, -1.2f, 0.0f, 1.0f, 0.3f);
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->x, -1.0f);
  EXPECT_FLOAT_EQ(p->z, 0.0f);
  EXPECT_FLOAT_EQ(p->y, 0.0f);
  // Between the floor and the ramp the nearer edge wins: the floor from 1.2, the ramp from 1.9.
  p = nearest_floor_point(cab, 1.2f, -2.0f, 1.0f, 1.5f);
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->x, 1.0f);
  p = nearest_floor_point(cab, 1.9f, -2.0f, 1.0f, 1.5f);
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->x, 2.0f);
  EXPECT_FLOAT_EQ(p->y, 0.5f);
  // Too far, or every near floor too high.
  EXPECT_FALSE(nearest_floor_point(cab, -1.5f, 0.0f, 1.0f, 0.3f));
  EXPECT_FALSE(nearest_floor_point(cab, 2.1f, -2.0f, 0.4f, 0.2f));
}

}  // namespace
}  // namespace tarvelo::viewer::testing
