// Scenery as the engineer on foot meets it: which shape paths may be read at all, and the walk
// boxes of a shape's description.
#include "tarvelo/viewer/train/ground/walk_world.h"

#include <cmath>
#include <string_view>

#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

namespace {

bool finite_box(const formats::WalkBox& box) {
  for (const float v : box.frame_values)
    if (!std::isfinite(v)) return false;
  for (std::size_t axis = 0; axis < 3; ++axis)
    if (!std::isfinite(box.min[axis]) || !std::isfinite(box.max[axis])) return false;
  return true;
}

}  // namespace

bool walk_shape_inside(const core::VirtualPath& shape) {
  const std::string_view text = shape.text;
  if (shape.above_root || text.empty() || text[0] == '/' || text[0] == '\\') return false;
  if (text.size() >= 2 && text[1] == ':') return false;
  // A path put together by hand may still climb; it is checked without allocating, every frame.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::shared_ptr<const WalkBoxes> read_walk_boxes(const core::Vfs& vfs, const core::VirtualPath& shape) {
  const formats::ShapeDescriptor description = formats::load_sd_file(vfs, shape.replace_extension(".sd"));
  if (!description.error.empty() || !description.shape) return nullptr;
  auto boxes = std::make_shared<WalkBoxes>();
  for (const formats::WalkBox& box : description.shape->walk_boxes)
    if (finite_box(box)) boxes->push_back(box);
  if (boxes->empty()) return nullptr;
  return boxes;
}

}  // namespace tarvelo::viewer
