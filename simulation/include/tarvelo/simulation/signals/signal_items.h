#pragma once
// The state of each signal item (the track item that one or more heads stand for) as the network
// carries it: the aspect, the draw state and the speed limit of the item's first head.

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

class SignalSystem;

struct SignalItemState {
  uint32_t item = 0;
  std::array<float, 3> values{};  // state, draw state, speed
};

// One entry per item, in the order of each item's first head.
std::vector<SignalItemState> signal_item_states(const SignalSystem& signals);

}  // namespace tarvelo::simulation
