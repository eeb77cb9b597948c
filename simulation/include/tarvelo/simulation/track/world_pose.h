#pragma once
// A place and attitude on the track in world terms.

#include "tarvelo/formats/route/route_position.h"

#include <cstdint>

namespace tarvelo::simulation {

struct WorldPose {
  int32_t tile_x = 0;  // 2048 m tiles
  int32_t tile_z = 0;
  double x = 0;  // metres within the tile
  double y = 0;  // height
  double z = 0;
  float heading = 0;  // radians; 0 along +z, growing towards +x
  float slope = 0;    // radians; positive when the track falls ahead
  bool curved = false;

  // Straight-line distance in metres; tile differences count 2048 m on x and z.
  double distance_to(const formats::RoutePosition& point) const;
  formats::RoutePosition position() const { return {tile_x, tile_z, x, y, z}; }

  bool operator==(const WorldPose&) const = default;
};

// |a - b| folded into [0, pi], in double precision.
double angle_between(float a, float b);

}  // namespace tarvelo::simulation
