/*
 * Converts positions between route coordinates, a tile index pair plus offsets within that tile,
 * and float coordinates around an origin. world_item_transform goes towards the origin's space;
 * route_position_from_local goes back and works out the tile afresh. Both directions need the same
 * origin to agree, and only x and z have tiles, the height being a plain sum.
 */
#include "tarvelo/renderer/terrain/world_placement.h"

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/world/world_tile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvelo::renderer {

namespace {

// The sum is taken in 64 bits, where two 32-bit values cannot overflow, and clamped afterwards.
int32_t saturating_add(int32_t a, int32_t b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  return int32_t(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Whole tiles from the origin tile's middle to the coordinate, and what remains of it.
void wrap_to_tile(double v, int32_t origin_tile, int32_t& tile, double& local) {
  // Adding half a tile makes local fall in [-half, half): at 0.75 of a tile floor(1.25) gives one
  // step and local is -0.25 of a tile.
  const int32_t steps =
      formats::saturate_to_i32(std::floor((v + world_tile_size / 2) * (1.0 / world_tile_size)));
  tile = saturating_add(origin_tile, steps);
  local = v - double(steps) * world_tile_size;
}

}  // namespace

glm::mat4 world_item_transform(const formats::WorldObjectPlacement& object,
                               const formats::RoutePosition& origin) {
  // Negating the vector part conjugates the quaternion, so a unit rotation enters the matrix as
  // its inverse; nothing here normalises it.
  const float x = -object.rotation[0], y = -object.rotation[1], z = -object.rotation[2],
              w = object.rotation[3];
  glm::mat4 m(1.0f);
  m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
  m[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
  m[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
  m[3] = glm::vec4(local_position({object.tile_x, object.tile_z, object.x, object.y, object.z}, origin), 1);
  return m;
}

formats::RoutePosition route_position_from_local(const glm::vec3& point,
                                                 const formats::RoutePosition& origin) {
  formats::RoutePosition out;
  wrap_to_tile(double(point.x) + origin.x, origin.tile_x, out.tile_x, out.x);
  wrap_to_tile(double(point.z) + origin.z, origin.tile_z, out.tile_z, out.z);
  out.y = double(point.y) + origin.y;
  return out;
}

}  // namespace tarvelo::renderer
