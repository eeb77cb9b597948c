// The engineer steps in through a cab door: onto the floor just inside it, the door opened.
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"

namespace tarvelo::viewer {
namespace {

constexpr float kInside = 0.45f;  // m within the door's centre

// The floor just inside the door, from the height of its opening (or a metre under its position).
glm::vec3 inside_door(const CabView& cab, std::size_t door) {
  const glm::vec3 centre = door_centre(cab, door);
  glm::vec3 feet = centre - kInside * door_outward(cab, door);
  const auto& d = cab.interior.doors[door];
  float g =
      door_has_opening(cab, door) ? (d.plane.numbers[1] + d.plane.numbers[4]) / 2.0f : d.position[1] - 1.0f;
  if (cab.interior.planes.empty()) {
    if (cab.geometry) {
      for (const float above : {0.8f, 1.6f}) {
        const CabFloor floor =
            cab.geometry->floor_under(feet.x, feet.z, g - 0.6f, g + above, cab.excluded_parts);
        if (floor.found) {
          g = floor.height;
          break;
        }
      }
    }
  } else if (const PlaneFloor floor = plane_floor(cab, feet.x, feet.z, g + 1.6f);
             floor.kind != PlaneFloor::kNone) {
    g = floor.height;
  } else if (const auto near = nearest_floor_point(cab, feet.x, feet.z, g + 1.6f, 0.6f)) {
    return *near;
  }
  feet.y = g;
  return feet;
}

}  // namespace

void Engineer::step_inside_door(CabView& cab, std::size_t door) {
  if (door >= cab.interior.doors.size()) return;
  if (cab.interior.doors[door].can_be_opened) cab.open_door(door);
  position = inside_door(cab, door);
  mode = kEngineerStanding;
  blend = 1;
  head_out = false;
  // A path followed outside means nothing in the cab's frame.
  path.stop();
  fall_speed = 0;
}

void Engineer::enter_through_door(CabView& cab, std::size_t door) {
  if (door >= cab.interior.doors.size()) return;
  step_inside_door(cab, door);
  reanchor_view = true;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
