#pragma once
// What a train's step leaves for its owner to turn into sounds and messages.

#include <cstdint>

namespace tarvelo::simulation {

enum class TrainEventKind : uint8_t {
  rail_joint = 0,        // car, bogie
  node_change = 1,       // car, bogie
  end_of_track = 2,      // once per contact
  coupler_overload = 3,  // the car ahead of the coupling
  derailed = 4,          // car
};

struct TrainEvent {
  uint8_t kind = 0;  // a TrainEventKind
  uint32_t car = 0;
  uint8_t detail = 0;

  bool operator==(const TrainEvent&) const = default;
};

}  // namespace tarvelo::simulation
