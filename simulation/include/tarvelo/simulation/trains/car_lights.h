#pragma once
// Which of a car's lights are on for its place in the train and the scene, and how each light
// fades and flashes from frame to frame.

#include "tarvelo/formats/stock/wagon_lights.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

struct LightEnvironment {
  bool night = false;
  float light_level = 1;  // compared with 0.5
  uint8_t weather = 0;    // 0 clear, 1 snow, 2 rain
};

// Train mode: 1 driven, 2 traffic, 0 or 3 standing (every light off).
std::vector<bool> consist_car_values(const std::vector<formats::WagonLights>& lights, size_t unit,
                                     size_t units, uint8_t train_mode, bool rear_first, bool service,
                                     const LightEnvironment& env);

struct Ramp {
  float level = 0;  // 0 dark, 1 fully lit
  float time = 0;   // s into the flashing cycle
  size_t state = 0;

  void step(const formats::WagonLights& light, bool on, float dt);
};

}  // namespace tarvelo::simulation
