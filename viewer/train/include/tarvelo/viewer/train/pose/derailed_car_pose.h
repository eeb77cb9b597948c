#pragma once
// Where a car that has left the rails lies: its two ends in the view's local frame and the
// heading between them, from where they left the track, how far the car slid along its axis and
// how far it slewed round.

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/pose/car_pose.h"

namespace tarvelo::viewer {

struct DerailedCarPose {
  glm::vec3 front{0.0f};
  glm::vec3 rear{0.0f};
  float heading = 0;  // radians; 0 along +z, growing towards +x
};

struct DerailedCarInput {
  glm::vec3 front{0.0f};  // local, where the ends left the track
  glm::vec3 rear{0.0f};
  float slide_distance = 0;  // along the car's axis, negative backwards
  float slew = 0;            // radians, the trailing end about the leading one
  float height_offset = 0.3f;
};

// Each end rests on the ground plus the height offset, but 0.3 m to 6 m below its raised height;
// 0.3 m below it where the ground is not known.
DerailedCarPose derailed_car_pose(const DerailedCarInput& input, TerrainHeight ground);

}  // namespace tarvelo::viewer
