// A train split in two by a broken coupler or an uncoupling: the front part keeps the Unit
// unless the player's car is behind the cut.
#include <iterator>
#include <utility>

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

// Gives 0 for an index outside the train, which attach_driver_controls takes as no preferred car.
std::uint32_t car_id_at(const ViewUnit& unit, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= unit.cars.size()) return 0;
  return unit.cars[static_cast<std::size_t>(index)].id;
}

}  // namespace

void TrainModel::split_unit(std::size_t u, std::uint64_t car, bool close_valves, bool open_locks) {
  if (u >= units.size() || !units[u].train) return;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> remembered;
  // Ids are taken before the cut because indices do not survive it: after a cut at 3, car 4 is car
  // 1 of the rear part.
  if (player_unit().role == kRoleDriven)
    remembered.emplace(car_id_at(player_unit(), cabs.driven_car()),
                       car_id_at(player_unit(), cabs.viewed_car()));
  Unit& unit = units[u];
  // The car that decides which part the Unit keeps: the driven car in the first Unit, else the
  // first engine. The swap below acts on it for the first Unit alone.
  std::optional<std::uint64_t> staying;
  if (u == 0 && cabs.driven_car() >= 0 && static_cast<std::uint64_t>(cabs.driven_car()) < unit.cars.size()) {
    staying = static_cast<std::uint64_t>(cabs.driven_car());
  } else {
    for (std::size_t i = 0; i < unit.cars.size() && !staying; ++i)
      if (unit.cars[i].engine) staying = i;
  }
  std::unique_ptr<simulation::Train> part = unit.train->split(car, close_valves, open_locks);
  if (!part) return;
  const std::uint64_t old_id = unit.train->id();

  Unit cut;
  cut.train = std::move(part);
  cut.cars.assign(std::make_move_iterator(unit.cars.begin() + static_cast<std::ptrdiff_t>(car)),
                  std::make_move_iterator(unit.cars.end()));
  unit.cars.erase(unit.cars.begin() + static_cast<std::ptrdiff_t>(car), unit.cars.end());
  // The player stays in the first Unit: it takes the rear part when his car is in it.
  const bool swapped = u == 0 && staying && *staying >= car;
  // With five cars cut at 3 and car 4 driven, 4 >= 3 swaps: the first Unit keeps the two rear cars
  // and the new Unit gets the front three. Train and cars swap together so their indices still
  // match.
  if (swapped) {
    std::swap(unit.train, cut.train);
    std::swap(unit.cars, cut.cars);
  }
  records.split(
      SplitRecord{old_id, unit.train->id(), cut.train->id(), car, static_cast<std::uint8_t>(swapped)});

  for (std::size_t i = 0; i < cut.train->cars().size(); ++i) cut.train->set_controller(i, nullptr);
  cut.name = unit.name + " (cut)";
  cut.freight = unit.freight;
  cut.service_kind = unit.service_kind;
  // Set before the controls are attached again, since attach_driver_controls gathers the set's
  // other trains by this flag.
  cut.in_dll_set = unit.in_dll_set && dlls.running();
  unit.reset_track_history();
  cut.reset_track_history();
  // May move the vector's storage, so the unit reference must not be used from here on; the code
  // below goes through units[u] or player_unit().
  units.push_back(std::move(cut));

  if (u != 0) {
    attach_controllers(units[u]);
    if (units[u].in_dll_set && dlls.running()) restart_legacy_dlls();
  } else {
    const std::pair<std::uint32_t, std::uint32_t> ids =
        remembered.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
    attach_driver_controls(remembered ? &ids : nullptr);
  }
}

}  // namespace tarvelo::viewer
