#pragma once
// What the car views keep of a camera per car, and what the network glue takes of a car's
// sounds each time it sends them.

#include <array>
#include <cstdint>
#include <vector>

#include "tarvelo/audio/sound_source.h"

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

// A local car's sounds as the network hears them: its values, distance and stream states.
struct CarSoundState {
  std::array<float, 8> values{};
  float distance = 0;
  std::vector<audio::StreamStateRecord> streams;  // empty while the car has no sound source
};

}  // namespace tarvelo::viewer
