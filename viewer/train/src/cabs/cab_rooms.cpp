// The cab's rooms: none yet, so every way is open.
#include "tarvelo/viewer/train/cabs/cab_rooms.h"

namespace tarvelo::viewer {

float CabRooms::transmission(int, int, std::span<const float>, std::span<const float>) const { return 1.0f; }

CabRooms build_cab_rooms(const formats::InteriorDetails&) { return {}; }

}  // namespace tarvelo::viewer
