// The cab geometry the loading task builds from the parsed cab shape.
#include "tarvelo/viewer/train/cabs/cab_geometry.h"

#include "tarvelo/core/ascii.h"
#include "tarvelo/renderer/models/render_model.h"

namespace tarvelo::viewer {
namespace {

// Walks from `node` up; a broken or looping hierarchy stops after n + 1 steps.
glm::mat4 chain(const formats::ShapeModel& shape, std::int32_t node) {
  // Each ancestor is multiplied in from the left, so the result carries a point from the node's
  // space to the root's: node 2 under 1 under 0 gives M0 * M1 * M2. A negative or out-of-range
  // node gives the identity.
  glm::mat4 m(1.0f);
  const std::size_t n = shape.matrices.size();
  for (std::size_t step = 0; step <= n && node >= 0 && static_cast<std::size_t>(node) < n; ++step) {
    m = renderer::shape_matrix(shape.matrices[static_cast<std::size_t>(node)]) * m;
    node = static_cast<std::size_t>(node) < shape.hierarchy.size()
               ? shape.hierarchy[static_cast<std::size_t>(node)]
               : -1;
  }
  return m;
}

}  // namespace

glm::mat4 cab_node_rest_matrix(const formats::ShapeModel& shape, std::int32_t node) {
  return chain(shape, node);
}

// Starts at the parent, so the node's own matrix is left out; a root, whose parent is negative,
// gets the identity.
glm::mat4 cab_parent_rest_matrix(const formats::ShapeModel& shape, std::int32_t node) {
  if (node < 0 || static_cast<std::size_t>(node) >= shape.hierarchy.size()) return glm::mat4(1.0f);
  return chain(shape, shape.hierarchy[static_cast<std::size_t>(node)]);
}

// Lower-cases the name because build_cab_geometry stores its keys that way; an empty or unknown
// name gives -1.
std::int32_t CabView::Geometry::node(const std::string& name) const {
  if (name.empty()) return -1;
  const auto it = node_by_name.find(core::to_lower_ascii(name));
  return it != node_by_name.end() ? it->second : -1;
}

void add_shape_triangles(CabTriangleGrid& grid, const formats::ShapeModel& shape) {
  const std::size_t n = shape.matrices.size();
  std::vector<glm::mat4> carried(n);
  // Worked out once per node, so that draws on the same node need not walk the hierarchy again.
  for (std::size_t i = 0; i < n; ++i) carried[i] = chain(shape, static_cast<std::int32_t>(i));
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.distance_level != 0) continue;
    const bool has_node = draw.matrix >= 0 && static_cast<std::size_t>(draw.matrix) < n;
    const glm::mat4 m = has_node ? carried[static_cast<std::size_t>(draw.matrix)] : glm::mat4(1.0f);
    // Triangles without a valid node are taken as already in the shape's space and belong to part
    // -1.
    const std::int32_t part = has_node ? draw.matrix : -1;
    // Takes whole triples only: an index_count of 7 gives the triangles at 0 and 3, and the last
    // index is left over.
    for (std::uint64_t k = 0; k + 3 <= draw.index_count; k += 3) {
      glm::vec3 corner[3];
      bool ok = true;
      for (std::size_t j = 0; j < 3 && ok; ++j) {
        // Added in 64 bits so that a large first_index cannot wrap round to a valid position. One
        // bad index drops its triangle, and the loop goes on with the next.
        const std::uint64_t at = std::uint64_t(draw.first_index) + k + j;
        if (at >= shape.indices.size() || shape.indices[at] >= shape.vertices.size()) {
          ok = false;
          break;
        }
        const formats::ShapeVec3& p = shape.vertices[shape.indices[at]].position;
        corner[j] = glm::vec3(m * glm::vec4(p.x, p.y, p.z, 1.0f));
      }
      if (ok) grid.add(corner[0], corner[1], corner[2], part);
    }
  }
}

// Null has two meanings, told apart by too_large: false for a shape without vertices, indices or
// draws, true when the grid could not be built.
std::shared_ptr<CabView::Geometry> build_cab_geometry(const formats::ShapeModel& shape, bool& too_large) {
  too_large = false;
  if (shape.vertices.empty() || shape.indices.empty() || shape.draws.empty()) return nullptr;
  auto geometry = std::make_shared<CabView::Geometry>();
  add_shape_triangles(geometry->grid, shape);
  if (!geometry->grid.build()) {
    too_large = true;
    return nullptr;
  }
  geometry->shape = std::make_shared<formats::ShapeModel>(shape);
  const std::size_t n = shape.matrices.size();
  // Nodes past the end of a short hierarchy keep -1 and so count as roots, as they do in chain.
  geometry->parents.assign(n, -1);
  for (std::size_t i = 0; i < n && i < shape.hierarchy.size(); ++i) geometry->parents[i] = shape.hierarchy[i];
  if (!shape.animations.empty() && shape.animations[0].frame_rate != 0)
    geometry->frame_rate = static_cast<std::int32_t>(shape.animations[0].frame_rate);
  for (std::size_t i = 0; i < n; ++i) {
    // Column 3 of the matrix is its translation, which is where the node's origin lies at rest.
    geometry->rest_positions.push_back(glm::vec3(chain(shape, static_cast<std::int32_t>(i))[3]));
    geometry->node_by_name.emplace(core::to_lower_ascii(shape.matrices[i].name),
                                   static_cast<std::int32_t>(i));
    geometry->node_frames.push_back(shape.animation_frame_count(0, static_cast<std::int32_t>(i)));
  }
  return geometry;
}

}  // namespace tarvelo::viewer
