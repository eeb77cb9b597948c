// The engineer's probes over the walk world: floors from the terrain and scenery meshes, walls
// from car boxes and meshes, and the walk boxes' steps up, climbs, walls and pushes out.
#include "engineer/world_probes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer {

namespace {

constexpr float kKerb = 0.4f;            // m above the feet a floor is searched
constexpr float kKerbTolerance = 0.41f;  // m above the feet a floor found is still taken
constexpr float kLowestFloor = -1e6f;
constexpr float kWallHeights[] = {0.45f, 0.95f, 1.45f};  // knee, waist and chest
constexpr float kWallReach = 0.25f;                      // m the wall segments look beyond the step
constexpr float kShortStep = 1e-5f;
constexpr float kBoxMargin = 0.3f;

// Written out by hand: these run for every object and box of every probe.
glm::vec3 carried(const glm::mat4& m, const glm::vec3& p) {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}
glm::vec3 turned(const glm::mat3& m, const glm::vec3& p) {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z, m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z,
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z};
}
glm::vec3 turned_back(const glm::mat3& m, const glm::vec3& p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

// A walk box's frame in its object's: rotation and position, or the object's own frame.
struct BoxFrame {
  glm::mat3 rotation{1.0f};
  glm::vec3 position{0.0f};
  bool plain = true;

  glm::vec3 into(const glm::vec3& p) const { return plain ? p : turned_back(rotation, p - position); }
  glm::vec3 out(const glm::vec3& p) const { return plain ? p : turned(rotation, p) + position; }
};

bool finite_box(const formats::WalkBox& box) {
  for (const float v : box.frame_values)
    if (!std::isfinite(v)) return false;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i])) return false;
  return true;
}

// Most boxes turn about one axis or none; a zero angle costs no sine.
void sine_cosine(float degrees, float& s, float& c) {
  if (degrees == 0) {
    s = 0;
    c = 1;
  } else {
    s = std::sin(glm::radians(degrees));
    c = std::cos(glm::radians(degrees));
  }
}

// Rx(a) * Ry(b) * Rz(c), multiplied out; Rx(a) takes (0, 1, 0) to (0, cos a, sin a).
BoxFrame box_frame(const formats::WalkBox& box) {
  BoxFrame f;
  const auto& v = box.frame_values;
  if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0 && v[5] == 0) return f;
  f.plain = false;
  f.position = glm::vec3(v[3], v[4], v[5]);
  float sa, ca, sb, cb, sc, cc;
  sine_cosine(v[0], sa, ca);
  sine_cosine(v[1], sb, cb);
  sine_cosine(v[2], sc, cc);
  // Columns: the images of the box's x, y and z axes.
  f.rotation = glm::mat3(cb * cc, ca * sc + sa * sb * cc, sa * sc - ca * sb * cc,   //
                         -cb * sc, ca * cc - sa * sb * sc, sa * cc + ca * sb * sc,  //
                         sb, -sa * cb, ca * cb);
  return f;
}

bool within_sides(const BoxBounds& b, const glm::vec3& p, float margin) {
  return p.x > b.min.x - margin && p.x < b.max.x + margin && p.z > b.min.z - margin && p.z < b.max.z + margin;
}

// The wall's face nearest to `from` as box_escape picks it; only the coordinate across that face
// is set, so a walk along the wall keeps its other part.
void put_beyond_face(const BoxBounds& b, const glm::vec3& from, glm::vec3& p) {
  const glm::vec3 escaped = box_escape(b, from);
  const float z_distance = std::min(std::abs(from.z - b.min.z), std::abs(b.max.z - from.z));
  const float x_distance = std::min(std::abs(from.x - b.min.x), std::abs(b.max.x - from.x));
  if (z_distance >= x_distance)
    p.x = escaped.x;
  else
    p.z = escaped.z;
}

}  // namespace

WorldProbes::WorldProbes(const std::vector<WalkCarBox>& cars, const std::vector<WalkObject>& shapes,
                         const std::vector<WalkObject>& boxes, Terrain terrain)
    : cars_(cars), shapes_(shapes), boxes_(boxes), terrain_(std::move(terrain)) {}

WorldProbes::WorldProbes(const TrainModel& view)
    : WorldProbes(view.ground.car_boxes(), view.ground.walk_shapes(), view.ground.walk_sd_boxes(),
                  [&view](const glm::vec3& p) { return view.ground.terrain_height(view, p); }) {}

std::optional<float> WorldProbes::floor(glm::vec3 point) {
  std::optional<float> best = terrain_ ? terrain_(point) : std::nullopt;
  for (const WalkObject& object : shapes_) {
    if (!object.collision) continue;
    const glm::vec3 p = carried(object.inverse, point);
    const CabFloor found = object.collision->grid.floor_under(p.x, p.z, kLowestFloor, p.y + kKerb, {});
    if (!found.found) continue;
    const float height = carried(object.transform, glm::vec3(p.x, found.height, p.z)).y;
    if (height > point.y + kKerbTolerance) continue;
    if (!best || height > *best) best = height;
  }
  return best;
}

bool WorldProbes::blocked(glm::vec3 from, glm::vec3 to) {
  for (const WalkCarBox& car : cars_)
    if (car_box_blocks(car, from, to)) return true;
  if (shapes_.empty()) return false;
  const glm::vec3 step(to.x - from.x, 0.0f, to.z - from.z);
  const float length = glm::length(step);
  if (!(length >= kShortStep)) return false;
  const glm::vec3 reach = step / length * kWallReach;
  for (const WalkObject& object : shapes_) {
    if (!object.collision) continue;
    for (const float h : kWallHeights) {
      const glm::vec3 up(0.0f, h, 0.0f);
      if (object.collision->grid.segment_blocked(carried(object.inverse, from + up),
                                                 carried(object.inverse, to + reach + up), {}))
        return true;
    }
  }
  return false;
}

BoxStep WorldProbes::box_step(glm::vec3 from, glm::vec3 to, float body_height) {
  BoxStep result;
  glm::vec3 p = to;
  bool on_top = false;
  for (const WalkObject& object : boxes_) {
    if (!object.boxes) continue;
    glm::vec3 p_object = carried(object.inverse, p);
    const glm::vec3 from_object = carried(object.inverse, from);
    const glm::vec3 up_object(object.inverse[1] * body_height);
    bool changed = false;
    for (const formats::WalkBox& box : *object.boxes) {
      if (!finite_box(box)) continue;
      const BoxFrame frame = box_frame(box);
      const BoxBounds b{{box.min[0], box.min[1], box.min[2]}, {box.max[0], box.max[1], box.max[2]}};
      glm::vec3 q = frame.into(p_object);
      const glm::vec3 f = frame.into(from_object);
      const glm::vec3 head = frame.into(p_object + up_object);
      bool moved = false;

      if (within_sides(b, head, kBoxMargin) && head.y > b.min.y - kBoxMargin &&
          head.y <= b.max.y + kBoxMargin) {
        const glm::vec3 out = box_escape(b, head);
        q.x += out.x - head.x;
        q.z += out.z - head.z;
        moved = true;
      }
      if (within_sides(b, q, kBoxMargin)) {
        const float top = b.max.y;
        if (q.y >= top && top >= q.y - kBoxMargin) {
          if (!on_top) {
            on_top = true;
            q.y = top;
            moved = true;
          }
        } else if ((b.min.y - q.y <= body_height + kBoxMargin || b.min.y - f.y <= body_height + kBoxMargin) &&
                   top >= q.y - kBoxMargin) {
          const float over_end = top - q.y, over_from = top - f.y;
          if (over_end >= 0.4f * body_height && over_from >= 0.4f * body_height) {
            if (over_end < 0.9f * body_height || over_from < 0.9f * body_height) {
              const float rise = over_from;
              result.climb = {{{from.x, from.y + rise / 2, from.z}, 2},
                              {{from.x, from.y + rise, from.z}, 2},
                              {{to.x, from.y + rise, to.z}, 0}};
              result.end = from;
              result.on_top = false;
              return result;
            }
            put_beyond_face(b, f, q);
            moved = true;
          } else if (q.x > b.min.x && q.x < b.max.x && q.z > b.min.z && q.z < b.max.z) {
            on_top = true;
            q.y = top;
            moved = true;
          }
        }
      }
      if (moved) {
        p_object = frame.out(q);
        changed = true;
      }
    }
    if (changed) p = carried(object.transform, p_object);
  }
  if (!on_top && p.y - from.y >= 0.8f * std::hypot(p.x - from.x, p.z - from.z)) on_top = true;
  result.end = p;
  result.on_top = on_top;
  return result;
}

}  // namespace tarvelo::viewer
