#pragma once
// What a car's walk box was last made from, and the box: a car that has not moved keeps its box
// from one gathering of the walk world to the next, as the cars beside a walking engineer mostly
// stand still.

#include <cstdint>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/track/world_pose.h"
#include "tarvelo/viewer/train/engineer/walk_car_box.h"
#include "tarvelo/viewer/train/pose/car_pose.h"

namespace tarvelo::viewer {

// Everything a car's pose without sway is made from.
struct CarPoseKey {
  simulation::WorldPose previous[2]{}, current[2]{};
  float fraction = 0;  // of the step; 0 when the car did not move over it
  formats::RoutePosition origin{};
  float rail_height = 0;
  MovingCarPose moving;
  bool flipped = false;
  const formats::WagonDefinition* wagon = nullptr;
  bool operator==(const CarPoseKey&) const = default;
};

struct WalkBoxMemo {
  bool kept = false;   // whether `key` and `box` hold
  bool posed = false;  // whether the car had a pose, and so `box`
  CarPoseKey key;
  WalkCarBox box;
};

}  // namespace tarvelo::viewer
