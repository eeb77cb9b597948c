#pragma once
// A car's body as the engineer on foot meets it: a box in the car's frame that he cannot walk
// into from outside, and that does not hold back one already inside it.

#include <cmath>
#include <cstddef>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct WalkCarBox {
  glm::mat4 pose{1.0f};     // the car body's world matrix
  glm::mat4 inverse{1.0f};  // the world into the car's frame, made once with the box
  float half_width = 0, half_length = 0, height = 0;
  std::size_t unit = 0, car = 0;  // the view's Unit and car it was made for
};

// The box of a car from the wagon's sizes; a size that is no finite number above 1 m takes the
// car defaults: 3.1 m wide, 20 m long, 4.5 m high.
WalkCarBox walk_car_box(const glm::mat4& pose, float width, float length, float height);
// Half of such a car's length; inline, since every car of a frame asks it.
inline float walk_car_half_length(float length) {
  return (std::isfinite(length) && length > 1.0f ? length : 20.0f) / 2;
}

// Whether a step from a to b (world points) enters the box from outside it.
bool car_box_blocks(const WalkCarBox& box, const glm::vec3& a, const glm::vec3& b);

}  // namespace tarvelo::viewer
