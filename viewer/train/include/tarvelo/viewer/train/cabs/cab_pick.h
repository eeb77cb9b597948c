#pragma once
// What the ray under the mouse meets in a 3D cab: a switch or a display of its interior.

#include <cstdint>

namespace tarvelo::viewer {

struct CabPick {
  bool is_switch = false;   // else a display
  std::uint64_t index = 0;  // in the interior's switch or display list
  float distance = 0;       // along the ray, m
  bool found = false;
};

}  // namespace tarvelo::viewer
