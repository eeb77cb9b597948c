#pragma once
// What the train drawing keeps of the viewed cab for the rest of the frame and the next one: the
// shadow focus around the cab, the seated eye it is anchored to, and the neighbouring cars seen
// through the cab's passage doors.

#include <array>
#include <cstddef>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

class CabView;

struct CabShadowFocus {
  glm::vec3 centre{0.0f};
  float radius = 0;
  glm::vec3 axis{0.0f};  // the cab's forward axis in the world
};

// The seated eye in the cab's frame; it stays while the head moves less than a metre, so the
// shadows around the cab do not shimmer with every small movement.
struct SeatedAnchor {
  glm::vec3 point{0.0f};
  bool held = false;
  const CabView* cab = nullptr;  // compared, never followed
};

// A neighbouring car of the first Unit seen through a passage door, and the opening it is seen
// through (an index into the door views).
struct DoorViewCar {
  std::size_t car = 0;
  std::size_t opening = 0;
};

// An opening: centre, axis across, axis up, half width and depth values, then the fade factor.
using DoorView = std::array<float, 17>;

}  // namespace tarvelo::viewer
