#pragma once
// The rooms of a cab or saloon joined to each other and to the outside by doors, and to the
// outside by windows, for how much of one room is heard in another. Room -1 is the outside.

#include <cstdint>
#include <span>
#include <vector>

#include "tarvelo/formats/cabs/cab_interior.h"

namespace tarvelo::viewer {

struct CabRooms {
  // A rectangle of the cab frame, in the order of the interior area's numbers.
  struct Room {
    float x_min = 0, z_max = 0, x_max = 0, z_min = 0;
  };

  enum SideKind : std::uint8_t { kRoom = 0, kOutside = 1, kUnknown = 2 };

  struct Side {
    SideKind kind = kUnknown;
    std::int32_t room = 0;  // 0 for the outside and for unknown names
  };

  struct Door {
    Side a, b;
    float closed = 1.0f, open = 1.0f;  // transmissions, 0..1
  };

  struct Window {
    std::int32_t room = -1;  // the room holding its position; -1 without one
    float closed = 0.0f, open = 0.0f;
  };

  std::vector<Room> rooms;
  std::vector<Door> doors;
  std::vector<Window> windows;

  // The last room whose rectangle holds the point strictly, or -1.
  int room_at(float x, float z) const;

  // How much sound passes from room `from` to room `to` (-1 the outside): the best product of
  // door transmissions along a way, windows counting only towards the outside. The amounts are
  // open amounts indexed like the doors and windows; missing ones count as closed.
  float transmission(int from, int to, std::span<const float> door_amounts,
                     std::span<const float> window_amounts) const;
};

CabRooms build_cab_rooms(const formats::InteriorDetails& interior);

}  // namespace tarvelo::viewer
