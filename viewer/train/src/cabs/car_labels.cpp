// The cars' number labels while the route scene's labels are on.
#include "tarvelo/viewer/train/cabs/car_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"
#include "tarvelo/viewer/train/cabs/cab_captions.h"

namespace tarvelo::viewer {
namespace {

constexpr float kFromRearEnd = 2.72f;  // m along the car from its own rear end
constexpr std::uint32_t kLabelColour = 0xF0F0F0;

}  // namespace

// Splits the number into its top 14, middle 8 and low 10 bits, each padded to four digits: 264195,
// which is 1 << 18 | 2 << 10 | 3, gives "0001-0002-0003".
std::string car_number_text(std::uint32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%04u-%04u", number >> 18, (number >> 10) & 0xFFu, number & 0x3FFu);
  return text;
}

// Tries a label on each side of the car and appends at most one, for the side facing the eye. An
// eye between the two side planes gets none.
void car_number_labels(const LabelledCar& car, const glm::vec3& eye, float range,
                       std::vector<WorldLabel>& out) {
  // A range that is not a positive number would make the fade no number.
  if (car.number == 0 || !(range > 0) || !std::isfinite(range)) return;
  const glm::vec3 chord = car.front - car.rear;
  const float chord_length = glm::length(chord);
  // Ends less than a centimetre apart give no usable direction. The negated comparison also
  // catches a length that is no number.
  if (!(chord_length >= 0.01f)) return;
  // Points towards the car's own front, so a flipped car still has its label near its own rear
  // end.
  const glm::vec3 along = chord / chord_length * (car.flipped ? -1.0f : 1.0f);
  const glm::vec3 middle = (car.front + car.rear) * 0.5f;
  // A coarse test before any text is made; the car's length is added because a label lies away
  // from the middle.
  if (glm::distance(middle, eye) > range + car.length) return;

  const std::string text = car_number_text(car.number);
  const glm::vec3 side = glm::normalize(glm::vec3(along.z, 0.0f, -along.x));
  // A 20 m car has its label 10 - 2.72 = 7.28 m behind the middle.
  const glm::vec3 base = middle - (car.length / 2.0f - kFromRearEnd) * along +
                         glm::vec3(0.0f, std::max(2.0f, car.height) / 2.0f, 0.0f);
  for (const float s : {1.0f, -1.0f}) {
    const glm::vec3 point = base + s * std::max(2.0f, car.width) / 2.0f * side;
    const float distance = glm::distance(eye, point);
    if (!(glm::dot(eye - point, s * side) > 0.0f) || !(distance <= range)) continue;
    // Opaque up to half the range, then fading evenly: with a range of 100, distance 50 gives 1,
    // 75 gives 0.5 and 100 gives 0.
    const float alpha = std::clamp(2.0f - 2.0f * distance / range, 0.0f, 1.0f);
    WorldLabel& label = out.emplace_back();
    label.position = point;
    label.text = text;
    label.colour = world_label_colour(static_cast<std::uint32_t>(alpha * 255.0f) << 24 | kLabelColour);
    label.occlusion_tested = true;
    label.key = 0;
  }
}

void TrainModel::collect_car_labels(std::vector<WorldLabel>& out, const glm::vec3& eye, float range) const {
  if (units.empty() || !player_unit().train) return;
  for (const Unit& unit : units) {
    if (unit.current_positions.empty()) continue;
    // The two lists may differ in length, so only cars present in both are visited.
    const std::size_t cars = std::min(unit.cars.size(), unit.current_positions.size());
    for (std::size_t c = 0; c < cars; ++c) {
      const Car& car = unit.cars[c];
      if (!car.definition || car.number == 0) continue;
      const std::optional<CarEnds> ends = car_position(unit, c);
      if (!ends) continue;
      car_number_labels(LabelledCar{ends->front, ends->rear, car.flipped, car.number, car.definition->width,
                                    car.definition->height, car.definition->length},
                        eye, range, out);
    }
  }
}

}  // namespace tarvelo::viewer
