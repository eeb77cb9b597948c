/*
 * Places the two ends of a derailed car: both slide along the car's horizontal axis, one swings
 * about the other by the slew, and each then drops onto the ground beneath it. The heading is
 * taken last, from the ends as they finally lie.
 */
#include "tarvelo/viewer/train/pose/derailed_car_pose.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {

DerailedCarPose derailed_car_pose(const DerailedCarInput& input, TerrainHeight ground) {
  glm::vec3 front = input.front, rear = input.rear;
  const glm::vec3 axis(front.x - rear.x, 0.0f, front.z - rear.z);
  const float length = std::hypot(axis.x, axis.z);
  // Ends that almost coincide in plan leave the axis undivided, so no division by zero can spread
  // into the positions.
  const glm::vec3 shift = (length > 0.01f ? axis / length : axis) * input.slide_distance +
                          glm::vec3(0.0f, input.height_offset, 0.0f);
  front += shift;
  rear += shift;
  if (input.slew != 0.0f) {
    // The end that leads the slide is the pivot and the other swings round it, keeping its
    // horizontal distance; a positive slew adds to the heading.
    const bool front_leads = input.slide_distance >= 0;
    const glm::vec3 pivot = front_leads ? front : rear;
    glm::vec3& swung = front_leads ? rear : front;
    const float dx = swung.x - pivot.x, dz = swung.z - pivot.z;
    const float c = std::cos(input.slew), s = std::sin(input.slew);
    swung.x = pivot.x + dx * c + dz * s;
    swung.z = pivot.z - dx * s + dz * c;
  }
  for (glm::vec3* end : {&front, &rear}) {
    const float raised = end->y;
    const std::optional<float> height = ground(*end);
    // An end drops between 0.3 and 6 from its raised height. Raised at 10 with offset 0.3, ground
    // at 9 puts it at 9.3, while ground at 12 is held to 9.7.
    end->y = height ? std::clamp(*height + input.height_offset, raised - 6.0f, raised - 0.3f) : raised - 0.3f;
  }
  return {front, rear, std::atan2(front.x - rear.x, front.z - rear.z)};
}

}  // namespace tarvelo::viewer
