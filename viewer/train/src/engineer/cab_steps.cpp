// The engineer's steps inside the viewed cab: over its loaded geometry, or over its interior
// planes when it has them, and out through its exit doors.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"
#include "tarvelo/viewer/train/engineer/walk_probes.h"

namespace tarvelo::viewer {
namespace {

constexpr float kSubstep = 0.2f;    // m
constexpr float kNoMove = 1e-5f;    // m
constexpr float kDoorReach = 1.4f;  // m to a door's centre for a refused step to take it
constexpr float kOutside = 0.9f;    // m beyond a door where he stands on the ground

float horizontal(glm::vec3 v) { return std::hypot(v.x, v.z); }

bool has_place(const CabView& cab, std::size_t door) {
  return cab.interior.doors[door].has_position || door_has_opening(cab, door);
}

// Half the opening's extent across the outward direction; 0.45 m without an opening.
float half_width(const CabView& cab, std::size_t door, glm::vec3 n) {
  if (!door_has_opening(cab, door)) return 0.45f;
  const auto& p = cab.interior.doors[door].plane.numbers;
  // An opening that faces along x spans z, and one that faces along z spans x.
  return std::abs(n.x) > 0.5f ? std::abs(p[5] - p[2]) / 2.0f : std::abs(p[3] - p[0]) / 2.0f;
}

bool in_area(const formats::InteriorDetails::Area& a, float x, float z) {
  const auto& n = a.numbers;  // x min, z max, x max, z min
  return n[0] <= x && x <= n[2] && n[3] <= z && z <= n[1];
}

}  // namespace

// Tests where the whole move would end, in the door's own directions: along its outward normal and
// across it. The first door in list order that fits is returned, not the nearest.
std::optional<std::size_t> crossing_outer_door(const CabView& cab, glm::vec3 feet, glm::vec3 delta) {
  const float length = horizontal(delta);
  if (!(length > 0)) return std::nullopt;
  const glm::vec3 u(delta.x / length, 0.0f, delta.z / length);
  for (std::size_t i = 0; i < cab.interior.doors.size(); ++i) {
    if (!door_leads_outside(cab, i) || !has_place(cab, i) || !cab.door_is_open(i)) continue;
    const glm::vec3 n = door_outward(cab, i);
    // The move must head outward, within about 78 degrees of the normal, so walking past a door
    // does not take it.
    if (glm::dot(u, n) <= 0.2f) continue;
    glm::vec3 r = feet + delta - door_centre(cab, i);
    r.y = 0;
    const float along = glm::dot(r, n);
    // The window opens a little inside the door: with its centre at x = 1.5 facing +x, a move
    // ending at x = 1.3 gives along = -0.2 and is taken, while one ending at x = 1.2 gives -0.3
    // and is not.
    if (along < -0.27f || along > 1.0f) continue;
    const glm::vec3 t(-n.z, 0.0f, n.x);
    if (std::abs(glm::dot(r, t)) <= half_width(cab, i, n) + 0.1f) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Engineer::nearest_door(const CabView& cab, bool outside, float radius) const {
  std::optional<std::size_t> best;
  float reach = radius;
  for (std::size_t i = 0; i < cab.interior.doors.size(); ++i) {
    if (!has_place(cab, i) || !cab.door_is_open(i)) continue;
    // The flag picks the kind of door: those to the exterior when true, those to a wagon when
    // false.
    if (outside ? !door_leads_outside(cab, i) : !door_leads_to_wagon(cab, i)) continue;
    const float distance = horizontal(door_centre(cab, i) - position);
    if (distance <= reach) {
      reach = distance;
      best = i;
    }
  }
  return best;
}

bool Engineer::try_cab_step(CabView& cab, glm::vec3& target) {
  // Without triangles every step is refused, so walk_in_cab ends up blocked and turns to the
  // doors.
  if (!cab.geometry || cab.geometry->grid.triangles.empty()) return false;
  const glm::vec3 step = target - position;
  const float length = horizontal(step);
  // A step this short succeeds with the target untouched, and the division below never meets a
  // zero length.
  if (length < kNoMove) return true;
  const glm::vec3 u(step.x / length, 0.0f, step.z / length);
  // Three heights catch low, middle and high obstacles. Each segment runs 0.22 m past the target,
  // which keeps the body off the wall.
  for (const float h : {0.45f, 0.95f, 1.45f}) {
    const glm::vec3 lift(0.0f, h, 0.0f);
    if (cab.geometry->segment_blocked(position + lift, target + 0.22f * u + lift, cab.excluded_parts))
      return false;
  }
  // The floor may lie up to 0.6 m lower or 0.4 m higher than the feet; without one in that range
  // the step is refused, so he does not walk off an edge.
  const CabFloor floor =
      cab.geometry->floor_under(target.x, target.z, position.y - 0.6f, position.y + 0.4f, cab.excluded_parts);
  if (!floor.found) return false;
  target.y = floor.height;
  return true;
}

// Takes the floor under the target if there is one. Otherwise what he stands on now decides: an
// opening may lead onto the car, a plane holds him at its edge, and with neither he is drawn to a
// floor within 0.3 m.
void Engineer::step_on_planes(CabView& cab, glm::vec3 delta) {
  blocked = false;
  glm::vec3 target = position + delta;
  const float below = position.y + 0.4f * eye_height;
  const PlaneFloor under_target = plane_floor(cab, target.x, target.z, below);
  glm::vec3 next = position;
  if (under_target.kind != PlaneFloor::kNone) {
    next = glm::vec3(target.x, under_target.height, target.z);
  } else {
    const PlaneFloor here = plane_floor(cab, position.x, position.z, below);
    if (here.kind == PlaneFloor::kDoorOpening) {
      if (door_leads_onto_car(cab, here.index)) {
        const float length = horizontal(delta);
        // The areas are tested 0.1 m beyond the target, in the direction of the move.
        const glm::vec3 on =
            length > 0 ? target + glm::vec3(delta.x, 0.0f, delta.z) * (0.1f / length) : target;
        const bool inside = std::any_of(cab.interior.areas.begin(), cab.interior.areas.end(),
                                        [&](const auto& a) { return in_area(a, on.x, on.z); });
        // The move is only recorded here and the position stays, so the check at the end also sets
        // blocked. walk_in_cab stops its loop on the pending kind.
        if (!inside) {
          pending = PendingMove{};
          pending.kind = 2;
          pending.index = here.index;
          pending.point = glm::vec3(target.x, position.y, target.z);
        }
      }
    } else if (here.kind == PlaneFloor::kPlane) {
      const auto& n = cab.interior.planes[here.index].numbers;
      // Clamping lets him slide along the plane's edge. plane_floor returned this plane, so its
      // corners are in the order clamp needs and the divisor below is not zero.
      const float x = std::clamp(target.x, n[0], n[3]);
      const float z = std::clamp(target.z, n[5], n[2]);
      next = glm::vec3(x, n[1] + (n[4] - n[1]) * (n[2] - z) / (n[2] - n[5]), z);
    } else if (const auto near = nearest_floor_point(cab, target.x, target.z, below, 0.3f)) {
      next = *near;
    }
  }
  // Walking straight at an edge clamps back to the same spot, which counts as blocked; a slanting
  // move keeps its part along the edge.
  if (horizontal(next - position) < kNoMove) {
    blocked = true;
    return;
  }
  position = next;
}

// Order matters: an open outer door in the path is taken first, then the move is walked in short
// pieces, and only a refused move looks for a door nearby.
void Engineer::walk_in_cab(CabView& cab, glm::vec3 delta, const glm::mat4& cab_pose, WalkProbes& probes) {
  const float length = horizontal(delta);
  if (!(length > 0)) return;
  if (const auto door = crossing_outer_door(cab, position, delta)) {
    step_out_at_door(cab, *door, cab_pose, probes);
    return;
  }
  blocked = false;
  // Pieces are at most 0.2 m, so a long frame does not skip over walls or gaps: 0.5 m gives
  // ceil(2.5) = 3 pieces of about 0.167 m.
  const int count = std::max(1, static_cast<int>(std::ceil(length / kSubstep)));
  const glm::vec3 sub = delta / static_cast<float>(count);
  for (int i = 0; i < count && !blocked && pending.kind == 0; ++i) {
    if (!cab.interior.planes.empty()) {
      step_on_planes(cab, sub);
      continue;
    }
    glm::vec3 target = position + sub;
    if (try_cab_step(cab, target)) {
      position = target;
      continue;
    }
    bool moved = false;
    // A refused piece is tried again along x alone, then z alone, so he slides along walls. The
    // first part that works ends the tries.
    for (const glm::vec3 part : {glm::vec3(sub.x, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, sub.z)}) {
      if (horizontal(part) < kNoMove) continue;
      glm::vec3 t = position + part;
      if (try_cab_step(cab, t)) {
        position = t;
        moved = true;
        break;
      }
    }
    if (!moved) blocked = true;
  }
  // A pending move already says where he goes next, so no door is looked for on top of it.
  if (!blocked || pending.kind != 0) return;
  // Passages to a wagon are tried only when no open outer door is in reach. Either kind needs a
  // move with some outward part, so backing away from a door does not take it.
  if (const auto door = nearest_door(cab, true, kDoorReach)) {
    if (glm::dot(delta, door_outward(cab, *door)) > 0) step_out_at_door(cab, *door, cab_pose, probes);
  } else if (const auto passage = nearest_door(cab, false, kDoorReach)) {
    // The passage is only noted here; the position stays in this cab.
    if (glm::dot(delta, door_outward(cab, *passage)) > 0) pass_door = passage;
  }
}

void Engineer::step_out_at_door(const CabView& cab, std::size_t door, const glm::mat4& cab_pose,
                                WalkProbes& probes) {
  if (door >= cab.interior.doors.size()) return;
  glm::vec3 local = door_centre(cab, door) + kOutside * door_outward(cab, door);
  const auto& p = cab.interior.doors[door].plane.numbers;
  // The probe starts from the middle height of the opening, or 1.5 m in the cab's frame when both
  // heights are zero.
  local.y = p[1] == 0 && p[4] == 0 ? 1.5f : (p[1] + p[4]) / 2.0f;
  glm::vec3 world(cab_pose * glm::vec4(local, 1.0f));
  if (const std::optional<float> floor = probes.floor(world)) {
    world.y = *floor;
  } else {
    // With no floor found he is put at the height of the cab frame's own y = 0, carried through
    // the pose.
    world.y = (cab_pose * glm::vec4(local.x, 0.0f, local.z, 1.0f)).y;
  }
  place_outside(world);
}

glm::vec3 Engineer::settle_on_floor(const CabView& cab, glm::vec3 point) const {
  if (cab.interior.planes.empty()) {
    if (!cab.geometry) return point;
    // The lower limit is tried first, so a surface between 0.5 m and 1 m above the point is taken
    // only when nothing lower is found.
    for (const float high : {0.5f, 1.0f}) {
      const CabFloor f =
          cab.geometry->floor_under(point.x, point.z, point.y - 1.0f, point.y + high, cab.excluded_parts);
      if (f.found) return glm::vec3(point.x, f.height, point.z);
    }
    return point;
  }
  // Same height limit as in step_on_planes, so he settles on a floor he could also have stepped
  // onto. With none below or within 0.3 m the point comes back unchanged.
  const PlaneFloor f = plane_floor(cab, point.x, point.z, point.y + 0.4f * eye_height);
  if (f.kind != PlaneFloor::kNone) return glm::vec3(point.x, f.height, point.z);
  if (const auto near = nearest_floor_point(cab, point.x, point.z, point.y + 0.4f * eye_height, 0.3f))
    return *near;
  return point;
}

}  // namespace tarvelo::viewer
