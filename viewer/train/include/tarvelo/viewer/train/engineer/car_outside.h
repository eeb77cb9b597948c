#pragma once
// A car's exterior as the engineer walks over it: its details (doors, ladders, planes, ledges),
// where the car stands, which of its doors he can pass, and a probe of its cab's floor.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/formats/stock/exterior_details.h"
#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

struct CarOutside {
  std::shared_ptr<const formats::ExteriorDetails> details;
  glm::mat4 pose{1.0f};                      // the car's frame into the world
  std::function<bool(std::size_t)> door;     // whether an exterior door lets him through
  std::function<bool(glm::vec3)> cab_floor;  // empty without one: a car-frame point over its cab's floor
  float width = 3.1f;
};

// A ladder he can reach from where he stands: of which car, and how far.
struct BoardingPlace {
  std::size_t unit = 0, car = 0, ladder = 0;
  float distance = 0;
};

struct ReachablePlace {
  std::size_t ladder = 0;
  float distance = 0;
};

std::optional<ReachablePlace> nearest_reachable_place(const CarOutside& car, glm::vec3 eye, glm::vec3 look);
// "Ctrl+Enter: climb up" or "... climb down" towards the ladder's far end, translated.
std::string ladder_prompt(const formats::ExteriorDetails& details, std::size_t ladder, glm::vec3 feet);
// A trajectory as points to follow; none when it is empty or a point is not a number.
std::optional<std::vector<WalkPoint>> walk_points(const std::vector<formats::TrajectoryPoint>& trajectory);
// What lies under a car-frame point: a plane, a ledge or a passable door's area.
SurfaceHit surface_at(const formats::ExteriorDetails& details, const std::function<bool(std::size_t)>& door,
                      glm::vec3 point);

}  // namespace tarvelo::viewer
