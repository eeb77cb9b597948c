#pragma once
// A car's pose kept while its Unit stands, and what else it was made from: most cars in sight
// stand still, and their lights are placed from it every frame.

#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/stock/wagon_definition.h"

namespace tarvelo::viewer {

struct StandingPose {
  std::uint64_t serial = 0;  // the Unit's pose serial it was made at; 0 when nothing is kept
  std::size_t index = 0;     // the car's place in its Unit
  const formats::WagonDefinition* wagon = nullptr;
  formats::RoutePosition origin{};
  float rail_height = 0;
  float sway_scale = 0;
  bool flipped = false;
  bool with_sway = false;
  bool valid = false;  // whether the car had a pose, and so `model`
  glm::mat4 model{1.0f};
};

}  // namespace tarvelo::viewer
