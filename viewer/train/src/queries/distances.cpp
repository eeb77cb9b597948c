// How far trains are from a point and from the player's train, on the ground plane: what is near
// enough to load and show.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/vec2.hpp>

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

glm::vec2 ground_point(const formats::RoutePosition& point, const formats::RoutePosition& origin) {
  const glm::vec3 local = to_local(point, origin);
  return {local.x, local.z};
}

float gap(glm::vec2 a, glm::vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

float TrainModel::distance_to_unit(const Unit& unit, const glm::vec3& point) const {
  const auto& poses = unit.current_positions;
  if (poses.empty()) return 0;
  const glm::vec2 p(point.x, point.z);
  float nearest = std::numeric_limits<float>::infinity();
  // Every fourth front is close enough for a train's extent and keeps long trains cheap.
  for (std::size_t i = 0; i < poses.size(); i += 4)
    nearest = std::min(nearest, gap(p, ground_point(poses[i][0].position(), route.origin())));
  return std::min(nearest, gap(p, ground_point(poses.back()[1].position(), route.origin())));
}

float TrainModel::distance_from_player(const Unit& unit) const {
  if (units.empty() || &unit == &player_unit() || unit.current_positions.empty() ||
      player_unit().current_positions.empty())
    return 0;
  const glm::vec2 player = ground_point(player_unit().current_positions[0][0].position(), route.origin());
  return std::min(gap(player, ground_point(unit.current_positions[0][0].position(), route.origin())),
                  gap(player, ground_point(unit.current_positions.back()[1].position(), route.origin())));
}

}  // namespace tarvelo::viewer
