#pragma once
// The brake shoes of one bogie as they wear, heat and get wet.

#include <cstdint>

namespace tarvelo::simulation {

struct BrakeShoeState {
  float wetness = 0;
  float heat = 0;  // K
  uint8_t wheel_slide = 0;
  float wear = 0;  // 1: worn away
  uint8_t on_fire = 0;
};

}  // namespace tarvelo::simulation
