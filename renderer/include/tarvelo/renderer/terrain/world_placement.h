#pragma once
// World positions (2048 m tiles with local metres) against the viewer's local frame, whose origin
// the route scene keeps near the camera so that what the GPU sees stays small.

#include "tarvelo/formats/route/route_position.h"

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::formats {
struct WorldObjectPlacement;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {

inline constexpr double world_tile_size = 2048.0;

// Model to local frame: the rotation of the conjugate of the stored quaternion, then the offset
// from the origin computed in double precision.
// A world position in the local frame: (tile − origin tile) × 2048 + metres − origin metres on x
// and z, and y − origin y, computed in double precision.
// Inline: the overlays place a point for every few metres of a whole network at each rebuild.
inline glm::vec3 local_position(const formats::RoutePosition& position,
                                const formats::RoutePosition& origin) {
  // 64-bit tile differences, so that extreme tiles cannot overflow.
  const double tiles_x =
      double(std::int64_t(position.tile_x) - std::int64_t(origin.tile_x)) * world_tile_size;
  const double tiles_z =
      double(std::int64_t(position.tile_z) - std::int64_t(origin.tile_z)) * world_tile_size;
  return {float(tiles_x + position.x - origin.x), float(position.y - origin.y),
          float(tiles_z + position.z - origin.z)};
}

glm::mat4 world_item_transform(const formats::WorldObjectPlacement& object,
                               const formats::RoutePosition& origin);

// The world position of a local point; its local x and z lie in [-1024, 1024). Tiles saturate at
// the 32-bit limits, and a coordinate that is not a number keeps the origin's tile.
formats::RoutePosition route_position_from_local(const glm::vec3& point,
                                                 const formats::RoutePosition& origin);

}  // namespace tarvelo::renderer
