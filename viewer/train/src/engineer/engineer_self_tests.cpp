// The engineer's self-tests, for trying boarding and passages without playing: he is put at a
// car's cab door or passage door and the console says what he found.
#include <cmath>
#include <iostream>
#include <sstream>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

namespace tarvelo::viewer {
namespace {

// Puts the engineer at a door of a chosen car and reports on the console. test_engineer sets him
// on the ground at the first outer door of the car's cab, after noting how things stood before.
// test_passages puts him inside, at an opened door towards a coupled car, and turns his view to
// it. Both need a player's train and a valid car index, and give up before placing him if no
// suitable door is found.
const char* was_word(EngineerMode mode) {
  switch (mode) {
    case kEngineerOnGround:
      return "outside";
    case kEngineerSeated:
      return "seated";
    case kEngineerStanding:
      return "inside";
    default:
      return "off";
  }
}

}  // namespace

void TrainModel::test_engineer(std::size_t car) {
  if (units.empty() || !player_unit().train || player_unit().role != kRoleDriven ||
      car >= player_unit().cars.size())
    return;
  const Car& c = player_unit().cars[car];
  // The cab view is made if the car has an interior and none exists yet, then fetched again below,
  // where a null still ends the test.
  if (car_has_interior(c.definition) && !existing_cab_view(0, car)) cab_view(0, car, true);
  const CabView* cab = existing_cab_view(0, car);
  const CarPose pose = car_pose(player_unit(), car, false);
  if (!cab || !pose.valid) return;
  const std::vector<CabView::OuterDoor> doors = cab->outer_door_points();
  if (doors.empty()) return;
  // The door's point goes from the cab's frame to the car's and on through the car's pose, since
  // place_outside wants a point outside any car's frame.
  const glm::vec3 point(pose.model * cab->orientation() * glm::vec4(doors.front().point, 1.0f));

  // The line is gathered before place_outside, so it reports his mode and the viewed car as they
  // were.
  std::ostringstream line;
  line << "test: the engineer was " << was_word(engineer.state().mode) << " in car " << viewed_cab_car() + 1
       << ", the cab of car " << cabs.driven_car() + 1 << " driven; outer doors open:";
  for (std::size_t i = 0; i < player_unit().cars.size(); ++i) {
    // Counts the doors more than half open; one at exactly 0.5 is left out.
    std::size_t open = 0;
    for (const auto& door : player_unit().cars[i].details.doors)
      if (door.opening > 0.5f) ++open;
    line << " car " << i + 1 << ' ' << open;
  }
  if (dlls.running()) {
    for (std::size_t i = 0; i < player_unit().cars.size(); ++i) {
      const dllhost::UnitOutput* record = dll_cab_record(i);
      if (!record || record->controls.empty()) continue;
      line << "; car " << i + 1 << " switches";
      // At most the first twelve switches of a car are printed.
      for (std::size_t k = 0; k < record->controls.size() && k < 12; ++k)
        line << ' ' << record->controls[k].settled;
    }
  }
  std::cout << line.str() << '\n';
  engineer.place_outside(point);
  std::cout << "test: on foot at the door of the cab of car " << car + 1 << '\n';
}

void TrainModel::test_passages(std::size_t car) {
  if (units.empty() || !player_unit().train || car >= player_unit().cars.size()) return;
  if (!view_car(car) || !viewed_cab_view()) {
    std::cout << "test: car " << car + 1 << " has no cab or salon\n";
    return;
  }
  CabView& cab = *viewed_cab_view();
  cab.poll_geometry();
  const Unit& unit = player_unit();
  const bool flipped = unit.cars[car].flipped;
  std::optional<std::size_t> chosen;
  bool chosen_next = false;
  for (std::size_t i = 0; i < cab.interior.doors.size(); ++i) {
    const auto& d = cab.interior.doors[i];
    // The end a door belongs to is judged by its position, so a door without one cannot be used.
    if (!d.has_position || d.parent_object >= 0) continue;
    if (!door_leads_to_wagon(cab, i)) continue;
    // A cab facing the rear has its z turned round: a door at z -4 then counts as being at the
    // front.
    const bool front = (cab.faces_rear ? -1.0f : 1.0f) * d.position[2] > 0;
    // The same rule as in carry_out: the front of a car that is not flipped leads to the previous
    // car.
    const bool next = front == flipped;
    const bool exists = next ? car + 1 < unit.cars.size() : car > 0;
    if (!exists) continue;
    // A door to the next car replaces whatever was chosen, so the last such door wins; a door to
    // the previous car is taken only while nothing is chosen.
    if (next || !chosen) {
      if (!chosen || next || !chosen_next) {
        chosen = i;
        chosen_next = next;
      }
    }
  }
  if (!chosen) {
    std::cout << "test: car " << car + 1 << " has no passage door to a coupled car\n";
    return;
  }
  // Opened first, so that the way is clear once he stands at it.
  cab.open_door(*chosen);
  engineer.enter_through_door(cab, *chosen);
  const CarPose pose = car_pose(unit, car, false);
  // Without a valid pose he is still placed, but his view is not turned.
  if (pose.valid) {
    const glm::mat4 cab_frame = pose.model * cab.orientation();
    const auto& p = cab.interior.doors[*chosen].position;
    const glm::vec3 door(cab_frame * glm::vec4(p[0], p[1], p[2], 1.0f));
    // Read after he is placed, so the direction runs from his new eye to the door, with both
    // points in the same frame.
    const glm::vec3 eye(cab_frame * glm::vec4(engineer.eye_in_cab(cab), 1.0f));
    engineer_walk.ask_look_along(door - eye);
  }
  std::cout << "test: on foot in car " << car + 1 << " at its door " << cab.interior.doors[*chosen].name
            << '\n';
}

}  // namespace tarvelo::viewer
