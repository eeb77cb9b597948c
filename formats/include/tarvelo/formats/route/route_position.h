#pragma once

#include <cstdint>

namespace tarvelo::formats {

// A place in the route: the 2048 m world tile and metres within it (y is the height).
struct RoutePosition {
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0;
  double y = 0;
  double z = 0;

  bool operator==(const RoutePosition&) const = default;
};

}  // namespace tarvelo::formats
