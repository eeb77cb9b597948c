#pragma once
// What the car views keep of a camera per car, and what the network glue takes of a car's
// sounds each time it sends them.

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::viewer {

// The camera of a view from a car, relative to that car: its yaw from the car's heading, so that
// it comes back the same after the train has turned about.
struct CarViewCamera {
  float yaw_offset = 0;  // radians
  float pitch = 0;       // radians
  float distance = 0;    // m
  float zoom = 1;
};

// One car's sound changes since the last take.
struct CarSoundChange {
  std::vector<std::uint32_t> events;  // trigger codes, each taken once
  std::array<float, 8> values{};
  float distance = 0;  // m travelled
};

}  // namespace tarvelo::viewer
