#pragma once
// A car's 3D cab as far as the train view reads it: which way it faces, where its standing places
// and outer doors are, and the eye points of its interior. The cab itself (its shape, controls,
// screens and walk geometry) is made by the cab's own code; until that exists no cab can be
// made from content, and tests build one by hand.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

class CabView {
 public:
  struct OuterDoor {
    std::uint64_t id = 0;
    glm::vec3 point{0.0f};  // in the cab's frame, just outside the door
  };

  // The cab of a car from its definition and the path of its .eng or .wag; null when none can
  // be made.
  static std::unique_ptr<CabView> create(const core::Vfs& vfs, const formats::WagonDefinition& definition,
                                         const core::VirtualPath& file);

  // Half a turn about the vertical axis when the cab faces the car's rear, else the identity.
  glm::mat4 orientation() const;
  const std::vector<OuterDoor>& outer_door_points() const { return outer_doors; }
  // Takes the finished walk geometry when its load is done; true once it is there.
  bool poll_geometry() { return true; }

  bool faces_rear = false;
  std::vector<OuterDoor> outer_doors;
  std::vector<glm::vec3> standing_places;  // in the cab's frame
  std::vector<glm::vec3> interiors;        // eye points; the first is where a seated driver looks from
};

}  // namespace tarvelo::viewer
