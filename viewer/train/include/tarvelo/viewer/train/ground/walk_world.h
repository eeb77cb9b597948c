#pragma once
// What the engineer on foot meets among the route's scenery: a nearby object's walk boxes (from
// its shape description) or its walk collision (built from its shape off the main thread), and
// where the object stands.

#include <future>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/viewer/train/engineer/cab_collision.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

using WalkBoxes = std::vector<formats::WalkBox>;

struct WalkObject {
  std::shared_ptr<const WalkBoxes> boxes;         // set in the walk boxes' list
  std::shared_ptr<const CabCollision> collision;  // set in the shapes' list
  glm::mat4 transform{1.0f};                      // the object's frame into the local world
  glm::mat4 inverse{1.0f};
};

// One shape's collision build: running while `pending` is valid, then its result (null when the
// shape builds none, or when its path leaves the content and no build was started).
struct WalkBuild {
  std::future<std::shared_ptr<const CabCollision>> pending;
  std::shared_ptr<const CabCollision> collision;
};

// Whether a world object's shape path names a file inside the content file system: not above
// its root, not absolute, not empty.
bool walk_shape_inside(const core::VirtualPath& shape);

// The walk boxes of the shape's description (its ".sd"), without those holding a number that is
// not finite; null when it cannot be read or has none.
std::shared_ptr<const WalkBoxes> read_walk_boxes(const core::Vfs& vfs, const core::VirtualPath& shape);

}  // namespace tarvelo::viewer
