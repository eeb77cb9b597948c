// Uncoupling a train, and taking a train off the track.
#include <cmath>

#include "core/train_model.h"

namespace tarvelo::viewer {

// The car index names the first car of the rear part: in a train of five cars 1 to 4 can be cut,
// while 0 and 5 give "no coupling there". An empty string means the cut was asked for.
std::string TrainModel::uncouple(std::uint64_t train, std::uint64_t car) {
  std::size_t k = 0;
  while (k < units.size() && !(units[k].train && units[k].train->id() == train)) ++k;
  if (k == units.size()) return "no such train";
  Unit& unit = units[k];
  // Another player's train is his to cut.
  if (unit.remote) return "another player drives this train";
  unit.train->set_asleep(false);
  unit.standing_time = 0;
  if (std::fabs(first_car_speed(*unit.train)) > 0.1) return "stop the train to uncouple";
  if (car > 0 && car < unit.cars.size()) {
    split_unit(k, car, true, true);
    return {};
  }
  return "no coupling there";
}

std::string TrainModel::remove_train(std::uint64_t train) {
  std::size_t k = 0;
  while (k < units.size() && !(units[k].train && units[k].train->id() == train)) ++k;
  if (k == units.size()) return "no such train";
  // The driven train is kept at index 0 and other methods reach it there, so it cannot be erased
  // from under them.
  if (k == 0) return "make another train the driven one first";
  if (units[k].remote) return "another player drives this train";
  if (traffic_control) traffic_control->remove_train(train);
  units[k].train->release_track();
  // Needs the Unit's car ids, so it runs before the erase. The DLL flag is read early for the same
  // reason, and the DLLs restart on the shortened list.
  forget_train(units[k]);
  const bool in_dlls = units[k].in_dll_set && dlls.running();
  units.erase(units.begin() + static_cast<std::ptrdiff_t>(k));
  if (in_dlls) restart_legacy_dlls();
  following.forget_train(train);
  return {};
}

void TrainModel::forget_train(const Unit& unit) {
  for (const Car& car : unit.cars) cabs.forget_kept(car.id);
}

}  // namespace tarvelo::viewer
