// A car's exterior as the engineer walks over it: the record with its door and cab-floor probes,
// and what lies under a point of the car's frame.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"
#include "tarvelo/viewer/train/engineer/car_outside.h"

namespace tarvelo::viewer {
namespace {

constexpr int kParentLinks = 8;      // a loop of parents in a description ends here
constexpr float kPassable = 0.6f;    // opening from which a door lets him through
constexpr float kFoothold = 0.05f;   // m a surface may stand above the feet and still carry them
constexpr float kLedgeReach = 0.3f;  // m from a ledge that still stands on it
constexpr float kNarrowest = 1.0f;   // m of a wagon width that is taken as given
constexpr float kDefaultWidth = 3.1f;

bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool strictly_between(float v, float a, float b) { return v > std::min(a, b) && v < std::max(a, b); }

// Whether a rectangle of corners (x0, y0, z0) and (x1, y1, z1) lies under p.
bool over_rectangle(const std::array<float, 6>& n, const glm::vec3& p) {
  return strictly_between(p.x, n[0], n[3]) && strictly_between(p.z, n[2], n[5]) &&
         p.y + kFoothold >= std::min(n[1], n[4]);
}

}  // namespace

std::optional<std::vector<WalkPoint>> walk_points(const std::vector<formats::TrajectoryPoint>& trajectory) {
  if (trajectory.empty()) return std::nullopt;
  std::vector<WalkPoint> points;
  points.reserve(trajectory.size());
  for (const formats::TrajectoryPoint& t : trajectory) {
    const glm::vec3 p(t.x, t.y, t.z);
    if (!finite(p)) return std::nullopt;
    points.push_back({p, t.marker});
  }
  return points;
}

std::optional<CarOutside> TrainModel::car_outside(std::size_t unit, std::size_t car, bool with_cab) {
  if (unit >= units.size() || car >= units[unit].cars.size()) return std::nullopt;
  const Unit& u = units[unit];
  const Car& c = u.cars[car];
  if (!c.details.exterior || u.current_positions.empty()) return std::nullopt;
  const CarPose pose = car_pose(u, car, false);
  if (!pose.valid) return std::nullopt;

  CarOutside out;
  out.details = c.details.exterior;
  out.pose = pose.model;
  const formats::ExteriorDetails* details = c.details.exterior.get();
  const std::vector<CarShapeDetails::Door>* doors = &c.details.doors;
  out.door = [details, doors](std::size_t index) {
    if (index >= details->doors.size()) return false;
    std::size_t at = index;
    for (int link = 0; link < kParentLinks; ++link) {
      const std::int32_t parent = details->doors[at].parent_object;
      if (parent < 0 || static_cast<std::size_t>(parent) >= details->doors.size()) break;
      at = static_cast<std::size_t>(parent);
    }
    for (const CarShapeDetails::Door& door : *doors)
      if (door.index == static_cast<std::int64_t>(at)) return door.opening >= kPassable;
    return true;
  };
  if (with_cab) {
    if (const CabView* cab = cab_view(unit, car, true)) {
      const float eye_height = engineer.state().eye_height;
      out.cab_floor = [cab, eye_height](glm::vec3 point) {
        const glm::vec3 in_cab(glm::inverse(cab->orientation()) * glm::vec4(point, 1.0f));
        return has_floor_at(*cab, in_cab, eye_height);
      };
    }
  }
  const float width = c.definition ? c.definition->width : 0.0f;
  out.width = width > kNarrowest ? width : kDefaultWidth;
  return out;
}

SurfaceHit surface_at(const formats::ExteriorDetails& details, const std::function<bool(std::size_t)>& door,
                      glm::vec3 p) {
  for (std::size_t i = 0; i < details.planes.size(); ++i) {
    const std::array<float, 6>& n = details.planes[i].numbers;
    if (!over_rectangle(n, p)) continue;
    const float dz = n[5] - n[2];
    const float height = std::abs(dz) < 1e-6f ? n[4] : n[1] + (p.z - n[2]) / dz * (n[4] - n[1]);
    return {1, i, {p.x, height, p.z}};
  }

  SurfaceHit ledge;
  for (std::size_t i = 0; i < details.ledges.size(); ++i) {
    const auto& points = details.ledges[i];
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const glm::vec3 a(points[k].x, points[k].y, points[k].z);
      const glm::vec3 b(points[k + 1].x, points[k + 1].y, points[k + 1].z);
      const glm::vec3 ab = b - a;
      const float length2 = glm::dot(ab, ab);
      const float t = length2 > 0 ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
      const glm::vec3 q = a + t * ab;
      if (glm::distance(q, p) < kLedgeReach) ledge = {2, i, q};
    }
  }
  if (ledge.kind != 0) return ledge;

  for (std::size_t i = 0; i < details.doors.size(); ++i) {
    const formats::ExteriorDetails::Door& d = details.doors[i];
    if (!d.has_plane || !over_rectangle(d.plane.numbers, p)) continue;
    if (door && !door(i)) continue;
    return {3, i, p};
  }
  return {};
}

}  // namespace tarvelo::viewer
