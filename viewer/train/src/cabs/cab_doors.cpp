// Cab views of the cars, and the outer cab door nearest the engineer on foot.
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

// Finds or creates the CabView of a car, and searches for the outer cab door nearest to a point.
// existing_cab_view only looks up, cab_view adds creation on request, and nearest_cab_door does
// its own lookup and creation while it walks the units. New views are handed to cabs.keep under
// the car's id, the same id by which cabs.kept is asked for them.
const CabView* TrainModel::existing_cab_view(std::uint64_t unit, std::uint64_t car) const {
  if (unit >= units.size() || car >= units[unit].cars.size()) return nullptr;
  if (unit == 0) {
    // The driven view is asked for first, so it wins when the driven and the viewed car are the
    // same.
    if (static_cast<std::int64_t>(car) == cabs.driven_car() && cabs.driven()) return cabs.driven();
    if (static_cast<std::int64_t>(car) == cabs.viewed_car() && cabs.second()) return cabs.second();
  }
  return cabs.kept(units[unit].cars[car].id);
}

CabView* TrainModel::cab_view(std::uint64_t unit, std::uint64_t car, bool create) {
  // The view's own cab views: only the lookup is shared with the const one.
  if (const CabView* found = existing_cab_view(unit, car)) return const_cast<CabView*>(found);
  // A null lookup means either a bad index or a car without a view yet, so the range is tested
  // again before the car is read.
  if (unit >= units.size() || car >= units[unit].cars.size()) return nullptr;
  const Car& c = units[unit].cars[car];
  if (!create || !car_has_interior(c.definition) || !route.vfs()) return nullptr;
  auto made = CabView::create(*route.vfs(), *c.definition,
                              formats::trainset_file_path(c.folder, c.definition->name, true));
  if (!made) return nullptr;
  return cabs.keep(c.id, std::move(made));
}

std::optional<TrainModel::CabDoor> TrainModel::nearest_cab_door(const glm::vec3& point) {
  // The starting value is also the reach: a door counts up to 2.5 m away, measured in x and z
  // only, so height plays no part.
  float best = 2.5f;
  std::optional<CabDoor> found;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const Unit& unit = units[u];
    if (unit.remote || unit.current_positions.empty() || !unit.train) continue;
    // Unit 0 is searched only while its role is the driven one; any other unit must pass
    // may_take_train.
    if (u == 0 ? unit.role != kRoleDriven : !may_take_train(unit.train->id())) continue;
    for (std::size_t c = 0; c < unit.cars.size(); ++c) {
      if (u == 0 && static_cast<std::int64_t>(c) == cabs.viewed_car()) continue;
      const Car& car = unit.cars[c];
      if (!car_has_interior(car.definition)) continue;
      const CarPose pose = car_pose(unit, c, false);
      if (!pose.valid) continue;
      const glm::vec3 middle(pose.model[3]);
      // Rejects distant cars before a view is created for them: a 20 m car is considered up to 20
      // / 2 + 10 = 20 m from its middle.
      if (std::hypot(middle.x - point.x, middle.z - point.z) > car.definition->length / 2.0f + 10.0f)
        continue;
      CabView* cab = nullptr;
      if (CabView* kept = cabs.kept(car.id)) {
        cab = kept;
      } else if (route.vfs()) {
        auto made = CabView::create(*route.vfs(), *car.definition,
                                    formats::trainset_file_path(car.folder, car.definition->name, true));
        if (made) cab = cabs.keep(car.id, std::move(made));
      }
      if (!cab) continue;
      if (!car.definition->engine->has_cab_view && cab->interiors.empty()) continue;
      cab->poll_geometry();
      const glm::mat4 to_local = pose.model * cab->orientation();
      for (const CabView::OuterDoor& door : cab->outer_door_points()) {
        const glm::vec3 at(to_local * glm::vec4(door.point, 1.0f));
        const float distance = std::hypot(at.x - point.x, at.z - point.z);
        // On equal distances the later door wins.
        if (distance <= best) {
          best = distance;
          found = CabDoor{unit.train->id(), c, door.id};
        }
      }
    }
  }
  return found;
}

}  // namespace tarvelo::viewer
