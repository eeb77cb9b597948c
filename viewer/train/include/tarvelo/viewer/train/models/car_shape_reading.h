#pragma once
// What a car's shape tells by the names of its parts (wheels, bogies, pantographs numbered by
// where they stand) and what its exterior details add (drags, doors), read without the view so
// that any shape can be given.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/formats/stock/exterior_details.h"
#include "tarvelo/viewer/train/drawing/car_shape_details.h"

namespace tarvelo::viewer {

struct CarShapeReading {
  float rail_height = 0.3f;
  // Front and rear, as the simulation car takes them; none without two bogies apart.
  std::optional<std::array<float, 2>> bogie_distances;
  // The new numbers of the pantographs named 1 and 2, when either changed.
  std::optional<std::array<std::uint32_t, 2>> renumbered;
};

// Fills the wheels, bogies, pantographs and their frame count. `first_animation_frames` is the
// frame count of the shape's first animation.
CarShapeReading read_car_shape(const formats::ShapeModel& shape, std::uint32_t first_animation_frames,
                               float wheel_radius, bool flipped, CarShapeDetails& details);

// Fills the drags, doors and door ids, and keeps the details when they have places to walk.
void read_car_exterior(const formats::ShapeModel& shape,
                       std::shared_ptr<const formats::ExteriorDetails> exterior, CarShapeDetails& details);

}  // namespace tarvelo::viewer
