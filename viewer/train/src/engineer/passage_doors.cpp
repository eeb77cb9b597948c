// Through a passage door of the viewed cab into the coupled car's cab or saloon, landing where he
// would have walked or at its door.
#include <cmath>
#include <cstdio>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"

namespace tarvelo::viewer {
namespace {

// Moves the engineer between coupled cars of the player's train in one call: it finds the
// neighbour on the door's side, gets that car's cab, picks the facing door there, makes that car
// the viewed one and then places him. The checks that can refuse come first, so a refused passage
// leaves the view and the engineer as they were. World positions tie the two cabs together, since
// each cab counts its points in its own frame.
glm::vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// Whether a door of a cab stands at its car's front end.
bool at_front(const CabView& cab, std::size_t door) {
  // The sign turns with faces_rear: a door at z -3 in such a cab gives 3 and counts as front. A
  // door at z 0 never does.
  return (cab.faces_rear ? -1.0f : 1.0f) * cab.interior.doors[door].position[2] > 0;
}

}  // namespace

// A null definition and one without an engine both give false, as an empty cabin does, so a true
// lets the caller dereference the definition.
bool car_has_interior(const formats::WagonDefinition* definition) {
  return definition && definition->engine && !definition->engine->cabin.empty();
}

void TrainModel::walk_through_door(std::size_t door) {
  CabView* cab = viewed_cab_view();
  const std::int64_t viewed = viewed_cab_car();
  if (!cab || units.empty() || viewed < 0 || static_cast<std::size_t>(viewed) >= player_unit().cars.size() ||
      door >= cab->interior.doors.size())
    return;
  Unit& unit = player_unit();
  const auto from = static_cast<std::size_t>(viewed);
  const bool front = at_front(*cab, door);
  // An unflipped car has its front towards the lower index. Its front door compares true with
  // false, so index 2 leads to 1; flipped, the same door leads to 3.
  const bool next = front == unit.cars[from].flipped;
  const std::optional<std::size_t> neighbour =
      next ? (from + 1 < unit.cars.size() ? std::optional(from + 1) : std::nullopt)
           : (from > 0 ? std::optional(from - 1) : std::nullopt);
  if (!neighbour) {
    windows.show_message(tr("No car is coupled at that door."));
    return;
  }
  const Car& there = unit.cars[*neighbour];
  // The neighbour's cab: the driven cab, or its own from the cache or made now.
  CabView* other = nullptr;
  // Stays null for the driven cab, which cabs goes on owning; that later decides between
  // view_second and view_car.
  std::unique_ptr<CabView> made;
  if (static_cast<std::int64_t>(*neighbour) == cabs.driven_car()) {
    other = cabs.driven();
  } else if (car_has_interior(there.definition)) {
    made = cabs.take_kept(there.id);
    if (!made && route.vfs()) {
      made = CabView::create(*route.vfs(), *there.definition,
                             formats::trainset_file_path(there.folder, there.definition->name, true));
    }
    other = made.get();
  }
  if (!other) {
    windows.show_message(tr("The next car has no interior to walk into."));
    return;
  }
  // Its door at the end facing the car being left, the one farthest from its middle.
  std::optional<std::size_t> arrival;
  for (std::size_t i = 0; i < other->interior.doors.size(); ++i) {
    const auto& d = other->interior.doors[i];
    if (!d.has_position || !door_leads_to_wagon(*other, i)) continue;
    const bool end = at_front(*other, i);
    // Going to a higher index, the door must face the lower one: in an unflipped car the front
    // (true against false) stays and the rear is skipped. Going down, the test is reversed.
    if (next ? end == there.flipped : end != there.flipped) continue;
    if (!arrival || std::abs(d.position[2]) > std::abs(other->interior.doors[*arrival].position[2]))
      arrival = i;
  }
  if (!arrival) {
    // Without this the cab, taken from the cache or just created, would be destroyed with its
    // pointer on return.
    if (made) cabs.keep(there.id, std::move(made));
    windows.show_message(tr("The next car has no door at this end."));
    return;
  }
  const CarPose old_pose = car_pose(unit, from, false);
  const glm::mat4 old_frame = old_pose.model * cab->orientation();
  // Door and feet are turned into world points before the views change; the old cab is not used
  // after that.
  const glm::vec3 old_door = glm::vec3(old_frame * glm::vec4(vec(cab->interior.doors[door].position), 1.0f));
  const glm::vec3 feet = glm::vec3(old_frame * glm::vec4(engineer.state().position, 1.0f));

  // The neighbour becomes the viewed car; the old second cab goes back to the cache.
  cabs.put_back_second(*this);
  if (made)
    cabs.view_second(std::move(made), static_cast<std::int64_t>(*neighbour));
  else
    cabs.view_car(static_cast<std::int64_t>(*neighbour));
  other->poll_geometry();
  if (other->interior.doors[*arrival].can_be_opened) other->open_door(*arrival);

  const CarPose new_pose = car_pose(unit, *neighbour, false);
  const glm::mat4 new_frame = new_pose.model * other->orientation();
  const glm::vec3 new_door_local = vec(other->interior.doors[*arrival].position);
  bool straight = false;
  if (old_pose.valid && new_pose.valid) {
    const glm::vec3 new_door = glm::vec3(new_frame * glm::vec4(new_door_local, 1.0f));
    glm::vec3 across = new_door - old_door;
    across.y = 0;
    glm::vec3 offset = feet - old_door;
    if (glm::length(across) > 1e-4f) {
      const glm::vec3 u = glm::normalize(across);
      // Mirrors the feet along the line between the doors and keeps the sideways part: 0.5 m short
      // of the old door and 0.2 m aside becomes 0.5 m past the new door and 0.2 m aside.
      offset -= 2.0f * glm::dot(offset, u) * u;
    }
    const glm::vec3 landing = glm::vec3(glm::inverse(new_frame) * glm::vec4(new_door + offset, 1.0f));
    const glm::vec3 towards = new_door_local - landing;
    const float length = glm::length(glm::vec3(towards.x, 0.0f, towards.z));
    // Looks for floor from the landing back towards the door in 0.1 m steps, for 1 m at most. With
    // the door 0.25 m off it tries 0, 0.1, 0.2 and 0.25, then stops. The slack in the bound keeps
    // the last step when the sum of tenths rounds above 1.
    for (float step = 0; step <= 1.0f + 1e-4f; step += 0.1f) {
      const glm::vec3 at = length > 1e-4f ? landing + towards * (std::min(step, length) / length) : landing;
      if (has_floor_at(*other, at, engineer.state().eye_height)) {
        engineer.stand_inside(*other, at);
        straight = true;
        break;
      }
      if (step >= length) break;
    }
  }
  if (!straight) engineer.enter_through_door(*other, *arrival);
  char line[256];
  std::snprintf(
      line, sizeof line,
      "the engineer goes through into car %zu %s: at x %.2f z %.2f of its cab (its door's point x %.2f z "
      "%.2f)",
      *neighbour + 1, straight ? "straight on" : "at its door", engineer.state().position.x,
      engineer.state().position.z, new_door_local.x, new_door_local.z);
  std::cout << line << '\n';
  // A cab without switches is only viewed; the driven car stays the one it was.
  if (static_cast<std::int64_t>(*neighbour) != cabs.driven_car() && !other->interior.switches.empty())
    drive_car(*neighbour);
}

}  // namespace tarvelo::viewer
