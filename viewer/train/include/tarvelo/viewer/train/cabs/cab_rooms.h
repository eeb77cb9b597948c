#pragma once
// The rooms of a cab joined by its doors and windows, for how much of one room is heard in
// another. Until the rooms are read from the interior the model has none and lets all through.

#include <span>

#include "tarvelo/formats/cabs/cab_interior.h"

namespace tarvelo::viewer {

struct CabRooms {
  // How open the way from room `a` to room `b` is (-1 outside), given the openness of every door
  // and window.
  float transmission(int a, int b, std::span<const float> doors, std::span<const float> windows) const;
};

CabRooms build_cab_rooms(const formats::InteriorDetails& interior);

}  // namespace tarvelo::viewer
