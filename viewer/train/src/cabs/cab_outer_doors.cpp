// Where the engineer on the ground stands to climb into the cab: outside each of its exit doors.
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

namespace tarvelo::viewer {
namespace {

constexpr float kOutside = 0.9f;  // m beyond the door's centre

}  // namespace

std::vector<CabView::OuterDoor> CabView::outer_door_points() const {
  std::vector<OuterDoor> points;
  for (std::size_t i = 0; i < interior.doors.size(); ++i) {
    const auto& door = interior.doors[i];
    const bool opening = door_has_opening(*this, i);
    if (!door_leads_outside(*this, i) || !(door.has_position || opening)) continue;
    // A passenger door the engineer cannot work is still a way in once it stands open.
    if (!door.can_be_opened && !opening) continue;
    glm::vec3 point = door_centre(*this, i) + kOutside * door_outward(*this, i);
    point.y = 0;
    points.push_back({i, point});
  }
  return points;
}

}  // namespace tarvelo::viewer
