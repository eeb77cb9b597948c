// The neighbouring cabs seen through passage doors, for the status line: whether each is loaded,
// and whether the line of sight to it passes through its doorway.
#include <cmath>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/core/printf_text.h"

namespace tarvelo::viewer {
namespace {

// Builds the status text on the cabs next to the player's that are seen through passage doors, and
// tests whether the line of sight to each passes its doorway. A DoorView is a flat array: the
// centre at 0, the across axis at 3, the up axis at 6, the half width and half height at 9 and 10,
// and the gangway's range at 11 and 12. next_rooms_status pairs each car with its opening and lets
// seen_through judge it from the current viewpoint.
glm::vec3 at(const DoorView& v, std::size_t i) { return {v[i], v[i + 1], v[i + 2]}; }

// The line from the eye to `target` meets the opening's plane between them, within the opening.
bool seen_through(const DoorView& opening, const glm::vec3& eye, const glm::vec3& target) {
  const glm::vec3 centre = at(opening, 0);
  const glm::vec3 across = at(opening, 3), up = at(opening, 6);
  const glm::vec3 normal = glm::cross(across, up);
  const glm::vec3 line = target - eye;
  const float facing = glm::dot(normal, line);
  if (std::fabs(facing) < 1e-6f) return false;
  // The share of the way from eye to target at which the plane is met: a plane 1 m ahead and a
  // target 4 m ahead give 0.25. At 0 or below the opening is behind the eye, at 1 or above it is
  // beyond the target.
  const float t = glm::dot(normal, centre - eye) / facing;
  if (!(t > 0.0f && t < 1.0f)) return false;
  const glm::vec3 off = eye + line * t - centre;
  // Normalising a zero-length axis would give NaN, so such an axis counts as no offset.
  const float along_across = glm::length(across) > 0 ? glm::dot(off, glm::normalize(across)) : 0.0f;
  const float along_up = glm::length(up) > 0 ? glm::dot(off, glm::normalize(up)) : 0.0f;
  return std::fabs(along_across) <= opening[9] && std::fabs(along_up) <= opening[10];
}

}  // namespace

std::string TrainModel::next_rooms_status() const {
  if (door_views.car_ids().empty()) return {};
  std::string line = "; next rooms";
  for (const std::uint32_t id : door_views.car_ids()) {
    const std::optional<std::pair<std::size_t, std::size_t>> found = find_car_by_id(id);
    // Only cars of the player's unit, index 0, are reported.
    if (!found || found->first != 0) continue;
    const std::size_t car = found->second;
    const CabView* cab = existing_cab_view(0, car);
    if (!cab) continue;
    line += core::printf_text(" car %zu %s %s", car + 1, cab->path.text.c_str(),
                              cab->ready() ? "loaded" : "loading");
    bool named = false;
    std::string report;
    for (const DoorViewCar& entry : door_views.cars()) {
      if (entry.car != car) continue;
      // Set before the pose is checked, so a listed car without a valid pose or opening is still
      // named, just without measurements.
      named = true;
      const CarPose pose = car_pose(player_unit(), car, true);
      if (!pose.valid || entry.opening >= door_views.openings().size()) continue;
      const DoorView& opening = door_views.openings()[entry.opening];
      const glm::vec3 middle(pose.model * glm::vec4(0.0f, 0.0f, 2.8f, 1.0f));
      report = core::printf_text(
          " (doorway %.2f m from the eye, %.2f x %.2f m, the gangway %.2f .. %.2f m beyond; its middle %s "
          "it)",
          glm::length(at(opening, 0) - frame.viewpoint()), 2.0f * opening[9], 2.0f * opening[10], opening[11],
          opening[12],
          seen_through(opening, frame.viewpoint(), middle) ? "seen through" : "NOT seen through");
    }
    line += named ? " seen through its doorway" + report : " (not drawn: the door shut, or not looked at)";
  }
  return line + core::printf_text(", doorways %zu", door_views.openings().size());
}

}  // namespace tarvelo::viewer
