#pragma once
// The walk collision of a scenery shape: its triangles over the same grid as a cab's, for the
// walls that stop the engineer on foot and the floors he stands on. Built once per shape, off the
// main thread, then only read (the grid's query stamps are the main thread's).

#include <memory>
#include <string_view>

#include "tarvelo/viewer/train/cabs/cab_triangle_grid.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

struct CabCollision {
  CabTriangleGrid grid;
};

// Null for a shape without points, indices or draws, with any index past its points, with no
// triangle left or a grid too large.
std::shared_ptr<const CabCollision> build_cab_collision(const formats::ShapeModel& shape);

// The collision of a shape file named by its path in the content file system; null when the
// path leaves the file system (absolute, or ".." above its root), the file cannot be read or
// parsed, or the shape builds none.
std::shared_ptr<const CabCollision> load_cab_collision(const core::Vfs& vfs, std::string_view shape_path);

}  // namespace tarvelo::viewer
