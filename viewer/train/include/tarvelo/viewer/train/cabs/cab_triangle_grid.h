#pragma once
// The triangles of a cab in its own frame over a grid of 0.25 m squares of the floor plan, for the
// nearest triangle along a ray, whether a segment meets a surface and the floor under a point.
// Queries stamp the triangles they test, so each is tested once without a visited set to clear;
// they therefore run on one thread at a time.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::formats {
struct ShapeModel;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

struct CabTriangle {
  glm::vec3 a{0.0f}, b{0.0f}, c{0.0f};
  float up = 0;            // y of the unit normal
  std::int32_t part = -1;  // the shape node that carried it
};

struct CabRayQuery {
  std::span<const std::uint8_t> skip;  // per node; a non-zero byte leaves its triangles out
  glm::vec3 direction{0.0f};
  glm::vec3 origin{0.0f};
  float reach = 0;
};

struct CabRayHit {
  float distance = 0;  // in units of the direction's length
  std::int32_t node = -1;
  bool found = false;
};

struct CabFloor {
  float height = 0;
  bool found = false;
};

inline constexpr double kCabGridMaxCells = 4'000'000.0;

class CabTriangleGrid {
 public:
  // Drops triangles with a corner that is not finite and those without area.
  void add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, std::int32_t part);
  // Lays the grid over the triangles added; false, leaving no triangles, when it would have more
  // than kCabGridMaxCells cells.
  bool build();

  CabRayHit ray_hit(const glm::vec3& origin, const glm::vec3& end, const CabRayQuery& query) const;
  bool segment_blocked(const glm::vec3& from, const glm::vec3& to, std::span<const std::uint8_t> skip) const;
  // The highest walkable triangle under (x, z) between the two heights, searched in the cells of
  // the box (x0, z0)..(x1, z1).
  CabFloor floor_search(float x0, float z0, float x1, float z1, float x, float z, float lowest, float highest,
                        std::span<const std::uint8_t> skip) const;
  CabFloor floor_under(float x, float z, float lowest, float highest,
                       std::span<const std::uint8_t> skip) const {
    return floor_search(x, z, x, z, x, z, lowest, highest, skip);
  }

  std::vector<CabTriangle> triangles;
  glm::vec3 bounds_min{1e9f}, bounds_max{-1e9f};
  glm::vec2 grid_origin{0.0f};
  std::int32_t cells_x = 0, cells_z = 0;
  std::vector<std::uint32_t> cell_start;
  std::vector<std::uint32_t> cell_triangles;
  // Query stamps; 0xFFFFFFFF wraps to a reset of all of them.
  mutable std::vector<std::uint32_t> stamps;
  mutable std::uint32_t stamp = 0;

 private:
  std::uint32_t next_stamp() const;
  template <typename Visit>
  bool walk(const glm::vec3& from, const glm::vec3& to, Visit&& visit) const;
};

// The triangles of the shape's first distance level, carried through their node's matrix and its
// parents'.
void add_shape_triangles(CabTriangleGrid& grid, const formats::ShapeModel& shape);

// Skip test of a node against a skip list that may be shorter than the nodes.
inline bool skipped(std::span<const std::uint8_t> skip, std::int32_t part) {
  return part >= 0 && static_cast<std::size_t>(part) < skip.size() &&
         skip[static_cast<std::size_t>(part)] != 0;
}

}  // namespace tarvelo::viewer
