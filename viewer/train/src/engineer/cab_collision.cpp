// Scenery shapes as walk collision.
#include "tarvelo/viewer/train/engineer/cab_collision.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/shapes/shape_model.h"

namespace tarvelo::viewer {

// Null is the one answer for every refusal, so a caller that gets a pointer holds a grid with
// triangles in it and already built. An empty shape is refused before anything is allocated.
std::shared_ptr<const CabCollision> build_cab_collision(const formats::ShapeModel& shape) {
  if (shape.vertices.empty() || shape.indices.empty() || shape.draws.empty()) return nullptr;
  // A damaged shape is refused whole rather than walked with holes in its walls.
  for (const std::uint32_t index : shape.indices)
    if (index >= shape.vertices.size()) return nullptr;
  auto collision = std::make_shared<CabCollision>();
  add_shape_triangles(collision->grid, shape);
  // Draws may be present and still yield no triangle, so the grid is checked again once they are
  // added.
  if (collision->grid.triangles.empty() || !collision->grid.build()) return nullptr;
  return collision;
}

std::shared_ptr<const CabCollision> load_cab_collision(const core::Vfs& vfs, std::string_view shape_path) {
  const std::optional<core::VirtualPath> path = core::VirtualPath::parse(shape_path);
  // A path that does not parse, climbs above the root or comes out empty ends here, before any
  // file is read.
  if (!path || path->above_root || path->text.empty()) return nullptr;
  const formats::ShapeBytes bytes = formats::load_shape_file(vfs, *path);
  if (!bytes.ok) return nullptr;
  const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);
  if (!shape.error.empty()) return nullptr;
  return build_cab_collision(shape);
}

}  // namespace tarvelo::viewer
