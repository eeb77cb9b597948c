// What the engineer acts on: the chair he sits in, a chair or door beside him, a seat or window
// he looks at, or an outer door of the cab from the ground.
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

namespace tarvelo::viewer {
namespace {

constexpr float kLeastCosine = 0.75f;  // about 41 degrees off the middle of the view
constexpr float kSightReach = 2.2f;
constexpr float kChairReach = 1.0f;
constexpr float kDoorReach = 1.3f;
constexpr float kOuterDoorReach = 2.5f;

glm::vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

float horizontal(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct InView {
  EngineerTarget target;
  float cosine = kLeastCosine;
};

// The thing nearest the middle of the view, seats first, each within its reach.
InView in_view(const CabView& cab, const glm::vec3& eye, const glm::vec3& look) {
  InView best;
  const auto consider = [&](const glm::vec3& at, float radius, std::int32_t kind, std::size_t index) {
    const glm::vec3 d = at - eye;
    const float distance = glm::length(d);
    if (!(distance >= 0.001f && distance <= std::min(kSightReach, radius))) return;
    const float cosine = glm::dot(d / distance, look);
    if (cosine > best.cosine) best = {{kind, index}, cosine};
  };
  const auto& seats = cab.interior.seats;
  for (std::size_t i = 0; i < seats.size(); ++i) consider(vec(seats[i].position), seats[i].radius, 6, i);
  const auto& cab_windows = cab.interior.windows;
  for (std::size_t i = 0; i < cab_windows.size(); ++i) {
    const auto& w = cab_windows[i];
    if (w.can_be_opened && w.has_position && w.radius > 0) consider(vec(w.position), w.radius, 7, i);
  }
  return best;
}

struct Near {
  EngineerTarget target;
  glm::vec3 at{0.0f};  // the chair's position or the door's centre
};

// The nearest chair beside the feet, or a door nearer still.
Near near_feet(const CabView& cab, const glm::vec3& feet) {
  Near best;
  float nearest = 0;
  const auto consider = [&](const glm::vec3& at, float reach, std::int32_t kind, std::size_t index) {
    const float distance = horizontal(at, feet);
    if (!(distance <= reach) || (best.target.kind != 0 && !(distance < nearest))) return;
    best = {{kind, index}, at};
    nearest = distance;
  };
  const auto& chairs = cab.interior.chairs;
  for (std::size_t i = 0; i < chairs.size(); ++i)
    consider(vec(chairs[i].position), std::min(kChairReach, chairs[i].radius), 2, i);
  const auto& doors = cab.interior.doors;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const auto& d = doors[i];
    if (!(d.has_position || door_has_opening(cab, i)) || !d.can_be_opened || d.parent_object >= 0) continue;
    consider(door_centre(cab, i), std::min(kDoorReach, d.radius), 3, i);
  }
  return best;
}

}  // namespace

EngineerTarget Engineer::find_target(const CabView& cab, const glm::mat4& cab_pose) const {
  if (mode == kEngineerSeated) return {1, chair};
  if (mode == kEngineerStanding) {
    const InView seen = in_view(cab, eye_cab, look_cab);
    const Near near = near_feet(cab, position);
    if (near.target.kind == 0) return seen.target;
    if (seen.target.kind == 0) return near.target;
    // What he stands at wins, unless he looks more squarely at the other.
    const glm::vec3 d = near.at - eye_cab;
    const float distance = glm::length(d);
    const float near_cosine = distance < 0.001f ? 1.0f : glm::dot(d / distance, look_cab);
    return seen.cosine > near_cosine ? seen.target : near.target;
  }
  if (mode == kEngineerOnGround) {
    EngineerTarget best;
    float nearest = kOuterDoorReach;
    for (const CabView::OuterDoor& door : cab.outer_door_points()) {
      const glm::vec3 at(cab_pose * glm::vec4(door.point, 1.0f));
      const float distance = horizontal(at, position);
      if (!(distance <= nearest) || (best.kind != 0 && !(distance < nearest))) continue;
      best = {5, static_cast<std::size_t>(door.id)};
      nearest = distance;
    }
    return best;
  }
  return {};
}

std::optional<std::size_t> Engineer::head_out_window(const CabView& cab) const {
  const auto& interior = cab.interior;
  const std::string* name = nullptr;
  if (in_seat) {
    if (seat < interior.seats.size()) name = &interior.seats[seat].head_out_window;
  } else if (chair < interior.chairs.size()) {
    name = &interior.chairs[chair].head_out_window;
  }
  if (!name || name->empty()) return std::nullopt;
  const auto window = cab.window_by_name(*name);
  if (!window || !interior.windows[*window].can_be_opened) return std::nullopt;
  return window;
}

}  // namespace tarvelo::viewer
