#pragma once
// What a train is to the player: the one the player drives, one driven by the traffic driver, or
// one that stands. The scene's snapshot trains and the train view's Units carry it.

#include <cstdint>

namespace tarvelo::viewer {

enum TrainRole : std::uint8_t { kRoleDriven = 0, kRoleAi = 1, kRoleStanding = 2 };

}  // namespace tarvelo::viewer
