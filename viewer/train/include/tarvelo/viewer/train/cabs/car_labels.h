#pragma once
// The number labels of a car: its packed number on both of its sides, 2.72 m from its own rear
// end, those on the eye's side within range, fading out towards the range.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct WorldLabel;

// What the labels read of one car: its two track points in the local frame and its definition's
// sizes (0 or less when not given).
struct LabelledCar {
  glm::vec3 front{0.0f};
  glm::vec3 rear{0.0f};
  bool flipped = false;
  std::uint32_t number = 0;  // packed; 0 for none
  float width = 0;
  float height = 0;
  float length = 0;
};

// "GGGG-GGGG-GGGG": bits 18 and up, 10 to 17 and 0 to 9 of the packed number.
std::string car_number_text(std::uint32_t number);

// Appends the car's labels seen from `eye` within `range` metres.
void car_number_labels(const LabelledCar& car, const glm::vec3& eye, float range,
                       std::vector<WorldLabel>& out);

}  // namespace tarvelo::viewer
