// The player's start-up train: every train of the route replaced by one new driven train.
#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/formats/stock/consist_stock_check.h"

namespace tarvelo::viewer {

std::string TrainModel::load_startup_consist(std::string_view name) {
  Unit unit;
  WagonStore definitions;
  if (std::string error = make_unit_from_consist(name, unit, definitions); !error.empty()) return error;
  // The player drives the train: wagons alone are no train to start with.
  if (std::none_of(unit.cars.begin(), unit.cars.end(), [](const Car& car) { return car.engine; }))
    return "consist '" + std::string(name) +
           "': " + formats::ConsistStockCheck{formats::ConsistFault::no_engine, {}}.message();
  // The old trains let go of their track and junctions, and their cabs are forgotten, as
  // removing a train does: otherwise the track would stay occupied by trains no longer there.
  for (const Unit& old : units) {
    if (!old.train) continue;
    if (traffic_control) traffic_control->remove_train(old.train->id());
    old.train->release_track();
    forget_train(old);
  }
  cabs.set_driven_train_name(unit.name);
  // The old cars point into the old definitions: the Units go first.
  units.clear();
  step_counts.clear();
  following.forget_train();
  consists.replace(std::move(definitions));
  consists.number(unit.cars);
  unit.role = kRoleDriven;
  keyboard.take(*unit.train, kAnyCar);
  units.push_back(std::move(unit));
  // A train just built has no air of the DLLs' own yet: their brake outputs are taken.
  dlls.enter_next_with_brakes();
  start_player_dlls();
  return {};
}

}  // namespace tarvelo::viewer
