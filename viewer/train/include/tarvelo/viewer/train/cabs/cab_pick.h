#pragma once
// The cab control under a ray: a switch or a display of the interior, and how far along the ray.

#include <cstdint>

namespace tarvelo::viewer {

struct CabPick {
  bool is_switch = false;
  std::uint64_t index = 0;  // into the interior's switches or displays
  float distance = 0;
  bool found = false;
};

}  // namespace tarvelo::viewer
