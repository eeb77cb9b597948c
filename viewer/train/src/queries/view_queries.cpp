// Small questions other parts of the viewer ask the train view: the driven car, where cars are,
// the followed train, the rail condition, and the bookkeeping of cab views.
#include <algorithm>

#include <cstdio>

#include <glm/vec3.hpp>

#include "core/train_model.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

// Answers questions about the player's and the followed train, and keeps the cab views, the DLLs
// and the engineer on foot in step when the consist or the world origin changes. Cars are found by
// index within a unit or by an id that is looked up again after a change. driven_car_index prefers
// the car the cabs hold as driven, then the first car with an engine, and gives -1 when the
// player's unit is not driven.
std::int64_t TrainModel::driven_car_index() const {
  if (units.empty() || player_unit().role != kRoleDriven) return -1;
  const Unit& unit = player_unit();
  const auto size = static_cast<std::int64_t>(unit.cars.size());
  if (cabs.driven_car() >= 0 && cabs.driven_car() < size) return cabs.driven_car();
  for (std::int64_t i = 0; i < size; ++i) {
    const formats::WagonDefinition* definition = unit.cars[static_cast<std::size_t>(i)].definition;
    if (definition && definition->engine) return i;
  }
  return -1;
}

std::optional<float> TrainModel::car_equalising_pressure(const Unit& unit, std::uint64_t car) const {
  // Only the player's driven car has a value, and only while the keyboard has brake handles; all
  // other cars get nullopt.
  if (!units.empty() && &unit == &player_unit() && keyboard.handles() &&
      static_cast<std::int64_t>(car) == driven_car_index())
    return keyboard.handles()->equalising;
  return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> TrainModel::find_car_by_id(std::uint32_t id) const {
  for (std::size_t u = 0; u < units.size(); ++u)
    for (std::size_t c = 0; c < units[u].cars.size(); ++c)
      if (units[u].cars[c].id == id) return std::pair{u, c};
  return std::nullopt;
}

glm::vec3 TrainModel::first_car_position() const {
  if (units.empty() || !player_unit().train) return glm::vec3(0.0f);
  const std::optional<CarEnds> ends = car_position(player_unit(), 0);
  return ends ? ends->front : glm::vec3(0.0f);
}

std::vector<CarFile> TrainModel::car_files(std::uint64_t train) const {
  std::vector<CarFile> out;
  const Unit* unit = nullptr;
  for (const Unit& u : units)
    if (u.train && u.train->id() == train) unit = &u;
  if (!unit) return out;
  for (std::size_t i = 0; i < unit->cars.size(); ++i) {
    const Car& car = unit->cars[i];
    CarFile row;
    row.index = i;
    // Falls back to the file name when the definition is absent or has no name.
    row.name = car.definition && !car.definition->name.empty() ? car.definition->name : car.file;
    row.file = formats::trainset_file_path(car.folder, car.file, car.engine);
    row.shape = car.shape_path;
    row.engine = car.engine;
    if (car.definition) {
      row.mass = car.definition->mass;
      row.length = car.definition->length;
      row.width = car.definition->width;
      row.height = car.definition->height;
      if (car.definition->engine) {
        row.engine_name = car.definition->name;
        row.dll = car.definition->engine->library_module;
      }
    }
    const CarPose pose = car_pose(*unit, i, false);
    // A car without a valid pose still gets its row, with placed not set here.
    if (pose.valid) {
      row.pose = {glm::vec4(pose.front, pose.front_heading), glm::vec4(pose.rear, pose.rear_heading)};
      row.model = pose.model;
      row.placed = true;
    }
    out.push_back(std::move(row));
  }
  return out;
}

void TrainModel::replace_cab_view(std::uint64_t car, std::unique_ptr<CabView> view) {
  if (units.empty() || car >= player_unit().cars.size()) return;
  // Stored under the car's id, not its index, so the view can still be matched after the cars
  // change places.
  cabs.keep(player_unit().cars[car].id, std::move(view));
}

// The ids are the driven car's and the viewed car's from before the change, 0 meaning none. False
// means the cab could not be kept, because the driven car is gone, no cab is driven, or the DLLs
// did not come back for the same car.
bool TrainModel::keep_cab_through_change(std::pair<std::uint32_t, std::uint32_t> ids) {
  if (ids.first == 0 || units.empty()) return false;
  const auto find = [&](std::uint32_t id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < player_unit().cars.size(); ++i)
      if (player_unit().cars[i].id == id) return i;
    return std::nullopt;
  };
  const std::optional<std::size_t> driven = find(ids.first);
  if (!driven || !cabs.driven()) return false;
  if (dlls.running()) {
    player_unit().in_dll_set = true;
    if (!restart_legacy_dlls()) {
      std::fprintf(stderr, "locomotive DLLs: the consist changed, starting them again\n");
      std::fflush(stderr);
      return false;
    }
    const std::int64_t dll_car = dlls.set()->driven_unit();
    // The DLLs must drive the car the player sits in. A negative index names no car and is
    // accepted.
    if (dll_car >= 0 && dll_car != static_cast<std::int64_t>(*driven)) return false;
  }
  cabs.move_driven_to(static_cast<std::int64_t>(*driven));
  // The viewed cab is sought anew by id. If it left the train, or none was viewed, the view
  // returns to the driven cab.
  const std::optional<std::size_t> viewed = ids.second != 0 ? find(ids.second) : std::nullopt;
  if (viewed && *viewed == *driven) {
    cabs.view_driven();
  } else if (viewed) {
    cabs.view_car(static_cast<std::int64_t>(*viewed));
  } else {
    cabs.view_driven();
    if (engineer.in_cab()) drop_second_cab(true);
  }
  // Comes after the driven car has been moved to its new index.
  attach_native();
  if (dlls.running()) {
    std::fprintf(stderr, "locomotive DLLs: kept through the change, the player is in car %zu\n",
                 static_cast<std::size_t>(dlls.set()->driven_unit() + 1));
    std::fflush(stderr);
  }
  return true;
}

TrainModel::Unit* TrainModel::followed_unit() {
  const auto placed = [](Unit* unit) {
    return unit && unit->train && unit->train->network() ? unit : nullptr;
  };
  // A followed train that is found but not placed gives null, with no fallback. The player's unit
  // is used only when nothing is followed or the followed train has no unit.
  if (following.train())
    if (Unit* unit = unit_of(*following.train())) return placed(unit);
  return units.empty() ? nullptr : placed(&player_unit());
}

std::int32_t TrainModel::train_signal_state(const Unit& unit) const {
  if (!route.signals() || !unit.train) return 0;
  const simulation::NextSignal next = route.signals()->train_state(*unit.train);
  return next.valid ? next.aspect : 0;
}

std::uint8_t TrainModel::rail_condition_code() const {
  switch (settings.rail_setting()) {
    case 0:
      return 0;
    case 1:
      // Setting 1 follows the weather: weather 2 gives code 2, weather 1 gives code 3, anything
      // else code 1. The settings after it are fixed codes.
      return day.weather() == 2 ? 2 : day.weather() == 1 ? 3 : 1;
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return 5;
  }
}

void TrainModel::set_world_origin(const formats::RoutePosition& origin) {
  // The engineer on foot stands in the frame's metres: he moves by what the frame moved, so that
  // he stays where he is in the world. In a cab he goes with the car.
  const formats::RoutePosition& was = route.origin();
  // Tiles are 2048 m wide. From tile 10 at x 1000 to tile 11 at x -1000 the shift is -2048 + 1000
  // + 1000 = -48 m. It is worked out before move_origin, as the reference may show the new origin
  // afterwards, and in doubles, so that large tile distances keep their precision.
  const glm::dvec3 moved((static_cast<double>(was.tile_x) - origin.tile_x) * 2048.0 + was.x - origin.x,
                         was.y - origin.y,
                         (static_cast<double>(was.tile_z) - origin.tile_z) * 2048.0 + was.z - origin.z);
  route.move_origin(origin);
  engineer.shift(glm::vec3(moved));
}

}  // namespace tarvelo::viewer
