// The engineer's steps over a car's exterior (car frame): onto planes, ledges and door areas, off
// their edges to the next car, into the cab or down to the ground, and the ends of his paths.
#include <cmath>

#include "tarvelo/viewer/train/engineer/car_outside.h"

namespace tarvelo::viewer {
namespace {

// Moves the engineer over a car's exterior in the car's own frame and decides what happens at an
// edge. step_on_car first looks for a surface under the target; with none there, the surface last
// stood on decides whether he is held, asks for the next car, walks into the cab or steps down. A
// crossing to another car is only requested, through pending. A walk along a door's trajectory
// runs in path, and finish_path reads path_end to choose what follows it.
constexpr float kSideReach = 0.4f;    // share of the car's width beyond which he steps off the side
constexpr float kFallStart = 1e-4f;   // m/s that marks a fall as begun
constexpr std::int32_t kNextCar = 3;  // pending move to the neighbouring car

PendingMove next_car(std::int32_t direction, glm::vec3 point, bool to_ground) {
  PendingMove move;
  move.kind = kNextCar;
  move.direction = direction;
  move.point = point;
  move.to_ground = to_ground;
  return move;
}

std::int32_t end_towards(float z) { return z > 0 ? 1 : -1; }

}  // namespace

void Engineer::step_on_car(const CarOutside& car, glm::vec3 delta) {
  blocked = false;
  if (!car.details) return;
  const formats::ExteriorDetails& details = *car.details;
  const glm::vec3 target = position + glm::vec3(delta.x, 0.0f, delta.z);

  const SurfaceHit hit = surface_at(details, car.door, target);
  if (hit.kind != 0) {
    surface = hit;
    position.x = hit.point.x;
    position.z = hit.point.z;
    // Kind 3 gives him only x and z; his height and any fall stay as they were.
    if (hit.kind == 3) return;
    if (hit.point.y >= position.y) {
      position.y = hit.point.y;
      fall_speed = 0;
    } else {
      // A lower surface is not snapped to. With feet at 1.5 and a hit at 1.2, 1.2 becomes the
      // floor to fall to, and max keeps the speed of a fall already under way.
      fall_floor = hit.point.y;
      fall_speed = std::max(fall_speed, kFallStart);
    }
    return;
  }

  if (surface.kind == 1 && surface.index < details.planes.size()) {
    const formats::ExteriorDetails::Plane& plane = details.planes[surface.index];
    if (plane.wagon_front || plane.wagon_back) {
      // With both links the edge crossed tells which car he asks for.
      const std::int32_t direction = plane.wagon_front && plane.wagon_back ? end_towards(target.z)
                                     : plane.wagon_front                   ? 1
                                                                           : -1;
      pending = next_car(direction, target, plane.exit);
      blocked = true;
      return;
    }
    // A plane without links holds him at its edge unless it is marked as an exit; an exit goes on
    // to the width test below.
    if (!plane.exit) {
      blocked = true;
      return;
    }
  } else if (surface.kind == 3 && surface.index < details.doors.size()) {
    const formats::ExteriorDetails::Door& door = details.doors[surface.index];
    const std::string& name = door.connects[0];
    if (name == "interior" && car.cab_floor && car.cab_floor(target)) {
      std::optional<std::vector<WalkPoint>> points = walk_points(door.trajectory);
      if (door.trajectory.empty()) points = std::vector<WalkPoint>{{target, 0}};
      if (points) {
        path.start(std::move(*points), position, false);
        path_end = "interior";
        path_door = static_cast<std::int32_t>(surface.index);
      }
      return;
    }
    if (name == "wagon_front" || name == "wagon_back") {
      pending = next_car(name == "wagon_front" ? 1 : -1, target, false);
      blocked = true;
      return;
    }
  }

  // Separates the car's ends from its sides: with a width of 3.0 an x within 1.2 of the middle
  // asks for the next car, and anything beyond steps off the side.
  if (std::abs(target.x) < kSideReach * car.width) {
    pending = next_car(end_towards(target.z), target, true);
    blocked = true;
    return;
  }
  step_off_car(car, target);
}

void Engineer::finish_path(const CarOutside* car, WalkProbes&) {
  // Both fields are taken and cleared before the mode check, so an early return leaves no old end
  // for a later path.
  const std::string end = std::move(path_end);
  path_end.clear();
  const std::int32_t door = path_door;
  path_door = -1;
  fall_speed = 0;
  if (mode != kEngineerOnCar || !car) return;
  if (end == "exterior") {
    step_off_car(*car, position);
  } else if (end == "interior") {
    pending = PendingMove{};
    pending.kind = 1;
    pending.index = door >= 0 ? static_cast<std::size_t>(door) : 0;
    pending.point = position;
  } else if (end == "wagon_front" || end == "wagon_back") {
    pending = next_car(end == "wagon_front" ? 1 : -1, position, false);
  } else if (car->details) {
    // Ends without a branch of their own, such as the "ext_wag" set by go_onto_car, come here and
    // refresh the surface under his last position.
    surface = surface_at(*car->details, car->door, position);
  }
}

// The point must already be in this car's frame, as it is stored without conversion.
void Engineer::go_onto_car(const CarOutside& car, glm::vec3 point, std::optional<std::size_t> door) {
  if (!car.details) return;
  mode = kEngineerOnCar;
  position = point;
  fall_speed = 0;
  head_out = false;
  at_desk = false;
  blend = 1;
  reanchor_view = true;
  view_anchored = true;
  surface = surface_at(*car.details, car.door, point);
  path.stop();
  if (door && *door < car.details->doors.size()) {
    if (std::optional<std::vector<WalkPoint>> points = walk_points(car.details->doors[*door].trajectory)) {
      path.start(std::move(*points), point, false);
      path_end = "ext_wag";
      path_door = -1;
    }
  }
}

void Engineer::step_off_car(const CarOutside& car, glm::vec3 point) {
  mode = kEngineerOnGround;
  // On the ground his position is no longer in the car's frame, so the car's pose is applied
  // before the car is left behind.
  position = glm::vec3(car.pose * glm::vec4(point, 1.0f));
  path.stop();
  ground.reset();
  fall_speed = kFallStart;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
