// The neighbouring cars seen through the passage doors of the car the engineer is in: which
// ones, their matching doors following his, and the openings they are drawn and lit through.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

namespace tarvelo::viewer {
namespace {

constexpr float kHalfHeight = 1.2f;
constexpr float kFade = 0.95f;

glm::vec3 point(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
glm::vec3 axis(const glm::mat4& m, const glm::vec3& d) {
  return glm::normalize(glm::vec3(m * glm::vec4(d, 0.0f)));
}

// The door's place along the car, seen from the car's own front.
float along_car(const CabView& cab, std::size_t door) {
  const auto& d = cab.interior.doors[door];
  const float z =
      door_has_opening(cab, door) ? (d.plane.numbers[2] + d.plane.numbers[5]) / 2.0f : d.position[2];
  return cab.faces_rear ? -z : z;
}

// The cab's door step moves every door's opening, whether or not its geometry has a leaf for it,
// so a shut passage hides the neighbour the same before and after the geometry loads.
bool door_shut(const CabView& cab, std::size_t door) {
  return door >= cab.doors.size() || cab.doors[door].position < 0.02f;
}

// Of the neighbour's passage doors at its end towards the engineer's car, the one farthest
// from its middle.
std::optional<std::size_t> matching_door(const CabView& cab, bool front_end) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < cab.interior.doors.size(); ++i) {
    if (!door_leads_to_wagon(cab, i) || (along_car(cab, i) > 0) != front_end) continue;
    if (!found || std::abs(along_car(cab, i)) > std::abs(along_car(cab, *found))) found = i;
  }
  return found;
}

}  // namespace

void TrainModel::update_door_views(float dt, const glm::vec3& viewpoint) {
  door_views.update(*this, dt, viewpoint);
}

void TrainDoorViews::update(TrainModel& trains, float dt, const glm::vec3& viewpoint) {
  cars_.clear();
  openings_.clear();
  car_ids_.clear();
  const bool inside = trains.engineer.in_cab();
  if (!trains.settings.see_through_open_passage() || !inside || trains.car_views.current() != 0 ||
      trains.units.empty())
    return;
  ViewUnit& unit = trains.player_unit();
  const std::int64_t viewed = trains.viewed_cab_car();
  CabView* cab = trains.viewed_cab_view();
  if (!cab || viewed < 0 || static_cast<std::size_t>(viewed) >= unit.cars.size() ||
      unit.current_positions.empty())
    return;
  const auto o = static_cast<std::size_t>(viewed);
  const CarPose pose = trains.car_pose(unit, o, false);
  if (!pose.valid) return;
  const glm::mat4 m = pose.model * cab->orientation();

  for (std::size_t i = 0; i < cab->interior.doors.size(); ++i) {
    const bool passage = door_leads_to_wagon(*cab, i);
    const bool boxed = door_has_opening(*cab, i);
    if ((!passage && !boxed) || cab->door_root(i) != i) continue;
    // 1. The car it leads to.
    const bool front = along_car(*cab, i) > 0;
    const bool next = front == unit.cars[o].flipped;
    if (next ? o + 1 >= unit.cars.size() : o == 0) continue;
    const std::size_t n = next ? o + 1 : o - 1;
    // 2. Its cab or saloon.
    CabView* other = trains.cab_view(0, n, true);
    if (!other) continue;
    car_ids_.push_back(unit.cars[n].id);
    other->poll_geometry();
    // 3. Its door towards this car follows this one.
    const std::optional<std::size_t> match = matching_door(*other, unit.cars[n].flipped != next);
    if (match && *match < other->doors.size() && i < cab->doors.size())
      other->doors[*match].open = cab->doors[i].open;
    if (unit.cars[n].details.doors.empty()) other->animate_doors(dt);
    // 4. Shut doors only when asked; two openings at most.
    if ((!trains.settings.see_through_shut_passage() && door_shut(*cab, i)) || openings_.size() >= 2)
      continue;

    // 5. The opening, in the cab's frame and then in the world.
    const auto& d = cab->interior.doors[i];
    const auto& box = d.plane.numbers;
    float x_min = d.position[0] - 0.45f, x_max = d.position[0] + 0.45f, bottom = d.position[1] - 1.1f;
    if (boxed)
      x_min = std::min(box[0], box[3]), x_max = std::max(box[0], box[3]), bottom = std::min(box[1], box[4]);
    // The box's face towards the neighbour, in the cab's own frame.
    const bool towards_plus = (along_car(*cab, i) > 0) != cab->faces_rear;
    const float face = towards_plus ? std::max(box[2], box[5]) : std::min(box[2], box[5]);
    const float z = passage || !boxed ? d.position[2] : face;
    glm::vec3 centre = point(m, {(x_min + x_max) / 2.0f, bottom + 1.1f, z});
    const glm::vec3 across = axis(m, {1.0f, 0.0f, 0.0f});
    const glm::vec3 up = axis(m, {0.0f, 1.0f, 0.0f});
    glm::vec3 normal = glm::normalize(glm::cross(across, up));
    const CarPose there = trains.car_pose(unit, n, false);
    if (there.valid && glm::dot(normal, glm::vec3(there.model[3]) - centre) < 0) normal = -normal;
    const float half_width = std::max(0.7f, (x_max - x_min) / 2.0f + 0.15f);
    float far = 0, near = 0, front_depth = 0.45f, side = (x_max - x_min) / 2.0f + 0.1f, fifth = 0.15f;
    if (match && there.valid) {
      const glm::vec3 theirs = point(there.model * other->orientation(), door_centre(*other, *match));
      const float t = glm::dot(theirs - centre, normal);
      far = std::max(0.0f, t + 0.05f);
      near = std::max(0.0f, t - 0.45f);
      const auto& b = other->interior.doors[*match].plane.numbers;
      side = std::max(side, std::abs(b[5] - b[2]) / 2.0f + 0.1f);
    }
    // 6. A viewpoint beyond the opening pulls it along.
    if (const float y = glm::dot(viewpoint - centre, normal) + 0.15f; y > 0) {
      centre += normal * y;
      far = std::max(0.0f, far - y);
      near = std::max(0.0f, near - y);
      front_depth = std::max(0.0f, front_depth - y);
      fifth = std::max(0.0f, fifth - y);
    }
    // 7. Only an opening the camera may see.
    bool visible = false;
    for (const float sa : {-1.0f, 1.0f})
      for (const float su : {-1.0f, 1.0f}) {
        const glm::vec3 to = centre + across * (sa * half_width) + up * (su * kHalfHeight) - viewpoint;
        const float length = glm::length(to);
        visible = visible || length < 0.3f || glm::dot(to / length, trains.frame.camera_forward()) > 0.35f;
      }
    if (!visible) continue;
    cars_.push_back({n, openings_.size()});
    openings_.push_back({centre.x, centre.y, centre.z, across.x, across.y, across.z, up.x, up.y, up.z,
                         half_width, kHalfHeight, far, near, front_depth, side, fifth, kFade});
  }
}

}  // namespace tarvelo::viewer
