#pragma once
// Hand-made cab shapes for the cab view's tests: boxes on nodes, an animation of turning nodes,
// and a cab view over a shape and an interior without any files.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer::testing {

// A node translated from its parent, with one box (12 triangles) in its own frame.
inline std::int32_t add_node(formats::ShapeModel& shape, const std::string& name, std::int32_t parent,
                             const glm::vec3& at, const glm::vec3& low, const glm::vec3& high,
                             bool box = true) {
  formats::ShapeMatrix m;
  const float t[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, at.x, at.y, at.z};
  std::copy(t, t + 12, m.transform);
  m.name = name;
  shape.matrices.push_back(m);
  shape.hierarchy.push_back(parent);
  const auto node = static_cast<std::int32_t>(shape.matrices.size() - 1);
  if (!box) return node;
  const auto first_vertex = static_cast<std::uint32_t>(shape.vertices.size());
  for (int c = 0; c < 8; ++c) {
    formats::ShapeVertex v;
    v.position = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
    shape.vertices.push_back(v);
  }
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  formats::ShapeDraw draw;
  draw.first_index = static_cast<std::uint32_t>(shape.indices.size());
  draw.matrix = node;
  for (const auto& f : faces)
    for (int k : {0, 1, 2, 0, 2, 3}) shape.indices.push_back(first_vertex + static_cast<std::uint32_t>(f[k]));
  draw.index_count = 36;
  shape.draws.push_back(draw);
  return node;
}

// One turn about the x axis over `frames` frames, in the shape's first animation.
inline void add_turn(formats::ShapeModel& shape, std::int32_t node, std::uint32_t frames, float degrees,
                     std::uint32_t rate = 30) {
  if (shape.animations.empty()) shape.animations.push_back({frames, rate, {}});
  formats::ShapeAnimNode anim;
  anim.name = shape.matrices[static_cast<std::size_t>(node)].name;
  anim.matrix = node;
  const float half = degrees * 3.14159265f / 360.0f;
  anim.rotation_keys.push_back({0, {0, 0, 0, 1}});
  anim.rotation_keys.push_back({frames, {std::sin(half), 0, 0, std::cos(half)}});
  const float* t = shape.matrices[static_cast<std::size_t>(node)].transform;
  anim.position_keys.push_back({0, t[9], t[10], t[11]});
  anim.position_keys.push_back({frames, t[9], t[10], t[11]});
  shape.animations[0].nodes.push_back(anim);
}

// A cab view over the shape and the interior, its geometry taken and its shape bound.
inline std::unique_ptr<CabView> cab_over(const formats::ShapeModel& shape,
                                         formats::InteriorDetails interior) {
  auto cab = std::make_unique<CabView>();
  cab->interior = std::move(interior);
  for (const auto& door : cab->interior.doors)
    cab->doors.push_back({-1, 0, door.opened ? 1.0f : 0.0f, door.opened, {}});
  for (const auto& window : cab->interior.windows)
    cab->windows.push_back({-1, 0, window.opened ? 1.0f : 0.0f, window.opened, {}});
  bool too_large = false;
  cab->take_geometry({build_cab_geometry(shape, too_large), too_large});
  cab->bind_shape(shape);
  return cab;
}

inline formats::InteriorDetails::Switch a_switch(std::int32_t id, const std::string& name,
                                                 std::int32_t states = 2, std::int32_t initial = 0) {
  formats::InteriorDetails::Switch s;
  s.id = id;
  s.name = name;
  s.state_count = states;
  s.initial_state = initial;
  return s;
}

}  // namespace tarvelo::viewer::testing
