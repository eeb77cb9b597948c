// Interior planes run from corner (x0, y0, z0) to (x1, y1, z1), rising or falling along z; only
// those with x0 <= x1 and z0 > z1 are floors.
#include "tarvelo/viewer/train/engineer/cab_floors.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

namespace {

// A floor at or below this height does not count in plane_floor.
constexpr float kDeepest = -100.0f;

struct Rect {
  float x0, y0, z0, x1, y1, z1;
};

// Non-finite corners fail the comparisons and are no floor.
std::optional<Rect> floor_rect(const std::array<float, 6>& n) {
  const Rect r{n[0], n[1], n[2], n[3], n[4], n[5]};
  // z0 must be strictly greater than z1, which also keeps the divisor in height_at from being
  // zero. Equal x corners are let through.
  if (!(r.x0 <= r.x1 && r.z0 > r.z1)) return std::nullopt;
  return r;
}

// The height runs evenly from y0 at z0 to y1 at z1: with y0 = 1, y1 = 2, z0 = 4 and z1 = 0, z = 3
// gives 1 + 1 * 1 / 4 = 1.25.
float height_at(const Rect& r, float z) { return r.y0 + (r.y1 - r.y0) * (r.z0 - z) / (r.z0 - r.z1); }

// Edges belong to the rectangle, so two floors that share an edge leave no gap between them.
bool inside(const Rect& r, float x, float z) { return r.x0 <= x && x <= r.x1 && r.z1 <= z && z <= r.z0; }

// Calls visit(kind, index, rect) for every plane, then every open door's opening.
template <typename Visit>
void each_floor(const CabView& cab, Visit&& visit) {
  const auto& planes = cab.interior.planes;
  for (std::size_t i = 0; i < planes.size(); ++i)
    if (const auto r = floor_rect(planes[i].numbers)) visit(PlaneFloor::kPlane, i, *r);
  const auto& doors = cab.interior.doors;
  // A closed door's opening is no floor, which keeps him from standing in it.
  for (std::size_t i = 0; i < doors.size(); ++i)
    if (cab.door_is_open(i))
      if (const auto r = floor_rect(doors[i].plane.numbers)) visit(PlaneFloor::kDoorOpening, i, *r);
}

}  // namespace

PlaneFloor plane_floor(const CabView& cab, float x, float z, float below) {
  PlaneFloor planes, openings;
  each_floor(cab, [&](int kind, std::size_t index, const Rect& r) {
    if (!inside(r, x, z)) return;
    const float h = height_at(r, z);
    // Written as a negated test so that a height that is no number is refused too.
    if (!(h < below && h > kDeepest)) return;
    PlaneFloor& best = kind == PlaneFloor::kPlane ? planes : openings;
    if (best.kind == PlaneFloor::kNone || h > best.height) best = {kind, index, h};
  });
  // An opening wins only when it is strictly higher; at equal height the plane is returned.
  // step_on_planes treats the two kinds differently, so this choice matters there.
  if (openings.kind != PlaneFloor::kNone &&
      (planes.kind == PlaneFloor::kNone || openings.height > planes.height))
    return openings;
  return planes;
}

std::optional<glm::vec3> nearest_floor_point(const CabView& cab, float x, float z, float below,
                                             float radius) {
  std::optional<glm::vec3> best;
  float reach = radius;
  each_floor(cab, [&](int, std::size_t, const Rect& r) {
    const float cx = std::clamp(x, r.x0, r.x1);
    const float cz = std::clamp(z, r.z1, r.z0);
    const float h = height_at(r, cz);
    if (!(h < below)) return;
    const float distance = std::hypot(cx - x, cz - z);
    // The reach shrinks to each point found, so the last one kept is the nearest. A point over a
    // floor has distance 0, and of equal distances the later floor wins.
    if (!(distance <= reach)) return;
    reach = distance;
    best = glm::vec3(cx, h, cz);
  });
  return best;
}

// This answers for interior planes only: a cab without them gives false, whatever its geometry
// holds. With eyes at 1.7 m, floors less than 0.68 m above the point count.
bool has_floor_at(const CabView& cab, glm::vec3 point, float eye_height) {
  return !cab.interior.planes.empty() &&
         plane_floor(cab, point.x, point.z, point.y + 0.4f * eye_height).kind != PlaneFloor::kNone;
}

}  // namespace tarvelo::viewer
