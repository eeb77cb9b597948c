#pragma once
// A cab shape's geometry as the cab view's loading task builds it: the triangle grid, the node
// tree with its rest positions, names and key-frame counts, and the parsed shape itself.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/viewer/train/cabs/cab_triangle_grid.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

struct CabView::Geometry {
  CabTriangleGrid grid;
  std::vector<std::int32_t> parents;
  std::vector<glm::vec3> rest_positions;
  std::map<std::string, std::int32_t> node_by_name;  // lower-cased; the first node of a name
  std::vector<float> node_frames;                    // highest key frame in the first animation
  std::int32_t frame_rate = 30;
  std::shared_ptr<formats::ShapeModel> shape;

  CabRayHit ray_hit(const glm::vec3& origin, const glm::vec3& end, const CabRayQuery& query) const {
    return grid.ray_hit(origin, end, query);
  }
  bool segment_blocked(const glm::vec3& from, const glm::vec3& to, std::span<const std::uint8_t> skip) const {
    return grid.segment_blocked(from, to, skip);
  }
  CabFloor floor_search(float x0, float z0, float x1, float z1, float x, float z, float lowest, float highest,
                        std::span<const std::uint8_t> skip) const {
    return grid.floor_search(x0, z0, x1, z1, x, z, lowest, highest, skip);
  }
  CabFloor floor_under(float x, float z, float lowest, float highest,
                       std::span<const std::uint8_t> skip) const {
    return grid.floor_under(x, z, lowest, highest, skip);
  }
  std::int32_t node(const std::string& name) const;  // any case; -1 when none
};

// The geometry of a parsed shape; null when the shape has no vertices, indices or primitives.
// `too_large` tells a grid refused for its size.
std::shared_ptr<CabView::Geometry> build_cab_geometry(const formats::ShapeModel& shape, bool& too_large);

// The rest matrix of a node in the shape's frame: its own matrix, then its parents' (at most
// n + 1 steps for n nodes).
glm::mat4 cab_node_rest_matrix(const formats::ShapeModel& shape, std::int32_t node);
// The same from the node's parent up, without the node's own matrix.
glm::mat4 cab_parent_rest_matrix(const formats::ShapeModel& shape, std::int32_t node);

}  // namespace tarvelo::viewer
