#pragma once
// What a train is to the player: the one the player drives, one driven by the traffic driver, or
// one that stands. The scene's snapshot trains and the train view's Units carry it.

#include <cstdint>

namespace tarvelo::viewer {

enum TrainRole : std::uint8_t { kRoleDriven = 0, kRoleAi = 1, kRoleStanding = 2 };

// As report and situation lines write it: "driven", "ai", else "standing".
const char* train_role_word(std::uint8_t role);
// As the panels show it, through the text table: "driven", "traffic (AI)", "standing"; "?" for a
// value that is no role.
const char* train_role_text(std::uint8_t role);

}  // namespace tarvelo::viewer
