#pragma once
// The player's messages of the trains' steps: collisions and derailments.

#include <cstdint>
#include <string>

namespace tarvelo::viewer {

// A buffer force in N as whole kN, truncated towards zero; a force that is not finite or does
// not fit is held at the nearest value that does (NaN as 0).
std::string collision_text(double force);
// `car` counts from 1; the first Unit's text tells how to put the train back.
std::string derailment_text(std::uint32_t car, bool first_unit, bool network_game);
// The same message in English, for the log.
std::string derailment_log_line(std::uint32_t car, bool first_unit, bool network_game);

}  // namespace tarvelo::viewer
