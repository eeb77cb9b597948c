#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvelo/formats/stock/wagon_lights.h"

namespace tarvelo::viewer {

// What a car's lights are switched by when its own train switches them: the same key gives the
// same lights on, so a car keeps its list from frame to frame while nothing of it changes. The
// light level counts only by the side of 0.5 it lies on.
struct LightSwitchKey {
  const formats::WagonLights* lights = nullptr;
  std::size_t count = 0;
  std::size_t car = 0, cars = 0;
  std::uint8_t kind = 0;
  bool reversed = false, engine_stopped = false;
  bool night = false, dim = false;
  std::uint8_t weather = 0;
  bool operator==(const LightSwitchKey&) const = default;
};

}  // namespace tarvelo::viewer
