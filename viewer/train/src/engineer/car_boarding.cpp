// Boarding a car by its ladders: the nearest ladder in reach and in view, its prompt, and the
// start up or down it.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/engineer/car_outside.h"

namespace tarvelo::viewer {
namespace {

constexpr float kCarReach = 8.0f;   // m beyond a car's length within which its ladders are tried
constexpr float kAtHand = 0.3f;     // m within which a ladder needs no looking at
constexpr float kInView = 0.45f;    // cosine of the look's angle to a ladder farther off
constexpr float kClimbDown = 0.3f;  // m the far end must lie below the feet to go down

glm::vec3 at(const formats::TrajectoryPoint& p) { return {p.x, p.y, p.z}; }

// A ladder that cannot be climbed is not offered.
bool climbable(const std::vector<formats::TrajectoryPoint>& points) {
  if (points.empty()) return false;
  for (const formats::TrajectoryPoint& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

std::optional<ReachablePlace> reachable_ladder(const formats::ExteriorDetails& details, const glm::mat4& pose,
                                               glm::vec3 eye, glm::vec3 look) {
  const float look_length = glm::length(look);
  std::optional<ReachablePlace> best;
  for (std::size_t i = 0; i < details.ladders.size(); ++i) {
    const formats::ExteriorDetails::Ladder& ladder = details.ladders[i];
    if (!climbable(ladder.trajectory)) continue;
    const glm::vec3 anchor = glm::vec3(pose[0]) * ladder.position[0] +
                             glm::vec3(pose[1]) * ladder.position[1] +
                             glm::vec3(pose[2]) * ladder.position[2] + glm::vec3(pose[3]);
    const glm::vec3 to = anchor - eye;
    const float distance = glm::length(to);
    if (!(distance <= ladder.radius)) continue;
    if (distance > kAtHand && !(look_length > 0 && glm::dot(to, look) >= kInView * distance * look_length))
      continue;
    if (!best || distance < best->distance) best = ReachablePlace{i, distance};
  }
  return best;
}

}  // namespace

std::optional<ReachablePlace> nearest_reachable_place(const CarOutside& car, glm::vec3 eye, glm::vec3 look) {
  if (!car.details) return std::nullopt;
  return reachable_ladder(*car.details, car.pose, eye, look);
}

std::optional<BoardingPlace> TrainModel::nearest_boarding_place(glm::vec3 eye, glm::vec3 look,
                                                                const std::vector<WalkCarBox>* near) {
  std::optional<BoardingPlace> best;
  // The middle between its track points sorts out the far cars before their poses are made.
  const CarMiddleProbe from_eye(route.origin(), eye);
  const auto in_reach = [&](const Unit& unit, std::size_t c, const formats::ExteriorDetails*& details) {
    details = unit.cars[c].details.exterior.get();
    if (unit.remote || !details || details->ladders.empty()) return false;
    const formats::WagonDefinition* wagon = unit.cars[c].definition;
    const double reach = (wagon ? wagon->length : 0.0f) + kCarReach;
    return from_eye.distance_squared(unit.current_positions[c]) <= reach * reach;
  };
  const auto try_car = [&](std::size_t u, std::size_t c, const formats::ExteriorDetails& details,
                           const glm::mat4& pose) {
    const std::optional<ReachablePlace> place = reachable_ladder(details, pose, eye, look);
    if (place && (!best || place->distance < best->distance))
      best = BoardingPlace{u, c, place->ladder, place->distance};
  };
  const formats::ExteriorDetails* details = nullptr;
  if (near) {
    // The boxes come in the order of the Units and their cars, as the search below goes.
    for (const WalkCarBox& box : *near)
      if (box.unit < units.size() &&
          box.car < std::min(units[box.unit].cars.size(), units[box.unit].current_positions.size()) &&
          in_reach(units[box.unit], box.car, details))
        try_car(box.unit, box.car, *details, box.pose);
    return best;
  }
  for (std::size_t u = 0; u < units.size(); ++u) {
    const Unit& unit = units[u];
    const std::size_t cars = std::min(unit.cars.size(), unit.current_positions.size());
    for (std::size_t c = 0; c < cars; ++c) {
      if (!in_reach(unit, c, details)) continue;
      const CarPose pose = car_pose(unit, c, false);
      if (pose.valid) try_car(u, c, *details, pose.model);
    }
  }
  return best;
}

std::string ladder_prompt(const formats::ExteriorDetails& details, std::size_t ladder, glm::vec3 feet) {
  if (ladder >= details.ladders.size()) return {};
  const auto& points = details.ladders[ladder].trajectory;
  if (points.empty()) return {};
  const glm::vec3 first = at(points.front()), last = at(points.back());
  const glm::vec3 far = glm::distance(first, feet) < glm::distance(last, feet) ? last : first;
  return tr(feet.y - kClimbDown > far.y ? "Ctrl+Enter: climb down" : "Ctrl+Enter: climb up");
}

void Engineer::start_ladder(const CarOutside& car, std::size_t ladder) {
  if (!car.details || ladder >= car.details->ladders.size()) return;
  if (mode != kEngineerOnGround && mode != kEngineerOnCar) return;
  const formats::ExteriorDetails::Ladder& l = car.details->ladders[ladder];
  std::optional<std::vector<WalkPoint>> points = walk_points(l.trajectory);
  if (!points) return;
  const bool from_ground = mode == kEngineerOnGround;
  const glm::vec3 feet =
      from_ground ? glm::vec3(glm::inverse(car.pose) * glm::vec4(position, 1.0f)) : position;
  if (!std::isfinite(feet.x) || !std::isfinite(feet.y) || !std::isfinite(feet.z)) return;

  bool backwards = glm::distance(feet, points->front().point) > glm::distance(feet, points->back().point);
  // From the ground a ladder that leads somewhere on the car is climbed from its foot.
  if (from_ground && !l.connects[1].empty() && l.connects[1] != "exterior") backwards = false;

  mode = kEngineerOnCar;
  position = feet;
  path.start(std::move(*points), feet, backwards);
  path_end = backwards ? l.connects[0] : l.connects[1];
  surface = SurfaceHit{};
  path_door = -1;
  fall_speed = 0;
  ground.reset();
  if (from_ground) reanchor_view = true;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
