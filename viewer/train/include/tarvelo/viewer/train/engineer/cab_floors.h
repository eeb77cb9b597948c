#pragma once
// The floors of a cab described by interior planes: sloping rectangles of the cab frame, and the
// openings of its open doors used the same way.

#include <cstddef>
#include <optional>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

class CabView;

struct PlaneFloor {
  enum Kind { kNone = 0, kPlane = 1, kDoorOpening = 2 };
  int kind = kNone;
  std::size_t index = 0;  // into the interior's planes or doors
  float height = 0;
};

// The highest plane under (x, z) whose height there lies below `below`, else the highest open
// door's opening.
PlaneFloor plane_floor(const CabView& cab, float x, float z, float below);

// The nearest point of any plane or open opening within `radius` of (x, z) horizontally whose
// height there lies below `below`.
std::optional<glm::vec3> nearest_floor_point(const CabView& cab, float x, float z, float below, float radius);

// A floor of the planes under the point, below its height plus 0.4 eye heights.
bool has_floor_at(const CabView& cab, glm::vec3 point, float eye_height);

}  // namespace tarvelo::viewer
