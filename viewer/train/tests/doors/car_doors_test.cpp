// The car doors' frame over the demo's goods train with exterior doors of the test's own on its
// first boxcar: their pace, which key moves which door on a car turned or not, the engineer's
// hand against the keys, and the doors of other trains.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

// Doors with global ids 1 and 2 on car 1 of a train.
void give_doors(TrainModel::Car& car, float open_time) {
  car.details.doors.clear();
  for (std::int32_t id : {1, 2}) {
    CarShapeDetails::Door d;
    d.node = id;
    d.name = "door" + std::to_string(id);
    d.open_time = open_time;
    d.index = id - 1;
    d.global_id = id;
    d.last_frame = 10;
    car.details.doors.push_back(d);
  }
}

struct DoorTrain : DemoView {
  DoorTrain() {
    EXPECT_NE(place("Demo_Goods", 300, kRoleDriven), 0u);
    give_doors(boxcar(), 2.0f);
  }
  TrainModel::Car& boxcar(std::size_t unit = 0) { return view->units[unit].cars[1]; }
  float opening(std::size_t door, std::size_t unit = 0) { return boxcar(unit).details.doors[door].opening; }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) view->update_car_doors(dt);
  }
};

TEST(CarDoors, ADoorOpensAndShutsAtItsOwnPaceAndOneWithoutATimeAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float open_time;
    std::vector<float> openings;  // after each 0.5 s frame
  } cases[] = {
      {"2 s", 2.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"no time", 0.0f, {1.0f, 1.0f}},
      {"a time that is no number", nan, {1.0f}},
      {"a negative time", -1.0f, {1.0f}},
  };
  for (const auto& c : cases) {
    DoorTrain t;
    give_doors(t.boxcar(), c.open_time);
    t.view->toggles.turn_doors(1);
    for (float expected : c.openings) {
      t.frames(1, 0.5f);
      EXPECT_FLOAT_EQ(t.opening(0), expected) << c.what;
    }
    t.view->toggles.turn_doors(1);
    t.frames(1, 0.5f);
    const float shut_after_one = c.open_time == 2.0f ? 0.75f : 0.0f;
    EXPECT_FLOAT_EQ(t.opening(0), shut_after_one) << c.what;
  }
}

TEST(CarDoors, OnATurnedCarEachKeyMovesTheOtherSidesDoors) {
  const struct {
    const char* what;
    bool turned, first_key, second_key;
    bool id1, id2;
  } cases[] = {
      {"first key", false, true, false, true, false},
      {"second key", false, false, true, false, true},
      {"first key, turned car", true, true, false, false, true},
      {"second key, turned car", true, false, true, true, false},
  };
  for (const auto& c : cases) {
    DoorTrain t;
    // Turned against the driven car, whichever way that one stands.
    t.boxcar().flipped = t.view->player_unit().cars[0].flipped != c.turned;
    if (t.view->cabs.driven() && t.view->cabs.driven()->faces_rear) t.boxcar().flipped = !t.boxcar().flipped;
    if (c.first_key) t.view->toggles.turn_doors(1);
    if (c.second_key) t.view->toggles.turn_doors(2);
    t.frames(4, 0.5f);
    EXPECT_EQ(t.opening(0), c.id1 ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(t.opening(1), c.id2 ? 1.0f : 0.0f) << c.what;
  }
}

TEST(CarDoors, TheEngineersHandHoldsAgainstTheKeysAndOtherTrainsStayShut) {
  DoorTrain t;
  ASSERT_NE(t.place("Demo_Goods", 600, kRoleAi), 0u);
  give_doors(t.boxcar(1), 2.0f);
  CarShapeDetails::Door& held = t.boxcar().details.doors[1];
  held.by_hand = true;
  held.open = true;
  t.view->toggles.turn_doors(1);
  t.frames(4, 0.5f);
  EXPECT_EQ(t.opening(0), 1.0f) << "the key";
  EXPECT_EQ(t.opening(1), 1.0f) << "opened by hand, its key shut";
  t.view->toggles.turn_doors(2);
  t.frames(4, 0.5f);
  EXPECT_EQ(t.opening(0, 1), 0.0f) << "another train";
  EXPECT_EQ(t.opening(1, 1), 0.0f) << "another train";
}

}  // namespace
}  // namespace tarvelo::viewer::testing
