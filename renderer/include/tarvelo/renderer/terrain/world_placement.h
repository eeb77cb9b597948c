#pragma once
// World positions (2048 m tiles with local metres) against the viewer's local frame, whose origin
// the route scene keeps near the camera so that what the GPU sees stays small.

#include "tarvelo/formats/route/route_position.h"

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
glm::vec3 local_position(const formats::RoutePosition& position, const formats::RoutePosition& origin);

glm::mat4 world_item_transform(const formats::WorldObjectPlacement& object,
                               const formats::RoutePosition& origin);

// The world position of a local point; its local x and z lie in [-1024, 1024). Tiles saturate at
// the 32-bit limits, and a coordinate that is not a number keeps the origin's tile.
formats::RoutePosition route_position_from_local(const glm::vec3& point,
                                                 const formats::RoutePosition& origin);

}  // namespace tarvelo::renderer
