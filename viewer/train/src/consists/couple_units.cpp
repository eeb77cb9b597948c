// Two Units become one after the simulation has coupled their trains; a coupling with another
// player's train is asked of the server instead.
#include <algorithm>
#include <iterator>

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

// A negative index, as when no car is viewed, gives 0, which stands for no car. The sign is tested
// before the cast, which would wrap it.
std::uint32_t car_id_at(const ViewUnit& unit, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= unit.cars.size()) return 0;
  return unit.cars[static_cast<std::size_t>(index)].id;
}

}  // namespace

void TrainModel::ask_coupling(const simulation::Train& a, const simulation::Train& b, bool in_front,
                              bool turned) {
  records.asked_to_couple(CouplingRecord{a.id(), b.id(), static_cast<std::uint8_t>(in_front ? 1 : 0),
                                         static_cast<std::uint8_t>(turned ? 1 : 0)});
}

// Train a's Unit takes over b's cars and b's Unit is erased. That Unit owns its simulation train,
// so the caller must not use `b` after a successful join.
std::size_t TrainModel::couple_units(const simulation::Train* a, const simulation::Train* b, bool in_front,
                                     bool turned) {
  // Ids are kept because indices shift: with two cars joined in front, the driven car at index 0
  // moves to index 2 under the same id. They are read before any car is moved.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> remembered;
  if (!units.empty() && player_unit().role == kRoleDriven)
    remembered.emplace(car_id_at(player_unit(), cabs.driven_car()),
                       car_id_at(player_unit(), cabs.viewed_car()));

  // A null train matches no Unit, not even one without a train, so the join is then refused below.
  const auto holds = [](const simulation::Train* train) {
    return [train](const Unit& unit) { return train && unit.train.get() == train; };
  };
  const auto at = std::find_if(units.begin(), units.end(), holds(a));
  const auto bt = std::find_if(units.begin(), units.end(), holds(b));
  if (at == units.end() || bt == units.end() || at == bt) return units.size();
  std::size_t ia = static_cast<std::size_t>(at - units.begin());
  const std::size_t ib = static_cast<std::size_t>(bt - units.begin());
  // These references hold only until the erase below, which may shift the Units; after it the
  // joined Unit is reached through `ia`.
  Unit& ua = units[ia];
  Unit& ub = units[ib];

  records.coupled(CouplingRecord{a->id(), b->id(), static_cast<std::uint8_t>(in_front ? 1 : 0),
                                 static_cast<std::uint8_t>(turned ? 1 : 0)});
  if (ua.activity_id && ub.activity_id) records.activity_coupled({*ua.activity_id, *ub.activity_id});
  if (!ua.activity_id) ua.activity_id = ub.activity_id;

  std::vector<Car> joining = std::move(ub.cars);
  // Turning b's cars x, y, z gives z, y, x, each facing the other way.
  if (turned) {
    std::reverse(joining.begin(), joining.end());
    for (Car& car : joining) car.flipped = !car.flipped;
  }
  if (in_front) {
    joining.insert(joining.end(), std::make_move_iterator(ua.cars.begin()),
                   std::make_move_iterator(ua.cars.end()));
    ua.cars = std::move(joining);
  } else {
    ua.cars.insert(ua.cars.end(), std::make_move_iterator(joining.begin()),
                   std::make_move_iterator(joining.end()));
  }
  ua.in_dll_set = (ua.in_dll_set || ub.in_dll_set) && dlls.running();
  units.erase(units.begin() + static_cast<std::ptrdiff_t>(ib));
  // Erasing an earlier Unit moves the joined one down: with ia 2 and ib 0 it is now at 1.
  if (ia > ib) --ia;

  // Only the Unit at the front gets the driver's controls, with the driven and viewed cars found
  // again by id. Null is passed when the first Unit was not driven before the join.
  if (ia != 0) {
    attach_controllers(units[ia]);
    if (units[ia].in_dll_set) restart_legacy_dlls();
  } else {
    const std::pair<std::uint32_t, std::uint32_t> ids =
        remembered.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
    attach_driver_controls(remembered ? &ids : nullptr);
  }
  units[ia].reset_track_history();
  return ia;
}

}  // namespace tarvelo::viewer
