// Trains the network takes from the player or removes, and the train he picks to drive.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "core/train_model.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

// The unit keeps the ownership of the train. Null when no unit has a train with this id; units
// without a train are passed over.
simulation::Train* TrainModel::find_train(std::uint64_t train) const {
  for (const Unit& unit : units)
    if (unit.train && unit.train->id() == train) return unit.train.get();
  return nullptr;
}

// The pointer goes into the vector of units, so it must not be kept across an insertion or a
// removal there.
TrainModel::Unit* TrainModel::find_unit(std::uint64_t train) {
  for (Unit& unit : units)
    if (unit.train && unit.train->id() == train) return &unit;
  return nullptr;
}

// The check for an empty view comes first, since player_unit() needs a unit to refer to.
bool TrainModel::is_driven_train(std::uint64_t train) const {
  return !units.empty() && player_unit().train && player_unit().role == kRoleDriven &&
         player_unit().train->id() == train;
}

void TrainModel::follow_train(std::uint64_t train) { following.follow(train); }

void TrainModel::drive_train(std::size_t index) {
  // An index beyond the units, or a unit without a train, is ignored silently. A refused role is
  // reported with the train counted from one: index 0 prints as train 1.
  if (index >= units.size() || !units[index].train) return;
  const std::string error = set_train_role(units[index].train->id(), kRoleDriven);
  if (!error.empty()) {
    std::fprintf(stderr, "drive train %zu: %s\n", index + 1, error.c_str());
    std::fflush(stderr);
  }
}

void TrainModel::leave_driven_train() {
  // Cabs, engineer and handles go; the camera and the player's place stay.
  cab_pointer.forget();
  engineer.reset();
  plugin.drop();
  keyboard.drop();
  cabs.forget(false);
  following.set_camera_follows(false);
  cabs.set_driven_train_name({});
}

bool TrainModel::remove_network_train(std::uint64_t train) {
  std::size_t k = 0;
  while (k < units.size() && !(units[k].train && units[k].train->id() == train)) ++k;
  // The driven train at the front is refused here, because its cab and handles have to go first;
  // driven_train_gone() does that.
  if (k == units.size() || (k == 0 && player_unit().role == kRoleDriven)) return false;
  if (traffic_control) traffic_control->remove_train(train);
  units[k].train->release_track();
  following.forget_train(train);
  forget_train(units[k]);
  network_game.forget(train);
  // Read before the erase, as the unit is gone afterwards. The restart waits until after it, so
  // that the DLLs start with the trains that are left.
  const bool in_dlls = units[k].in_dll_set && dlls.running();
  units.erase(units.begin() + static_cast<std::ptrdiff_t>(k));
  if (in_dlls && !units.empty()) restart_legacy_dlls();
  return true;
}

bool TrainModel::driven_train_gone(std::uint64_t train) {
  std::size_t k = 0;
  while (k < units.size() && !(units[k].train && units[k].train->id() == train)) ++k;
  if (k == units.size()) return false;
  // Any train but the first goes the ordinary way, where an empty error text means that it was
  // removed.
  if (k != 0) return remove_train(train).empty();
  // Kept for the message at the end: after the erase the first unit is another train, or there is
  // none.
  const bool driven = player_unit().role == kRoleDriven;
  if (driven) {
    leave_driven_train();
    // The DLLs drove this train: none of the others keeps a share in them.
    dlls.stop();
    for (Unit& unit : units) {
      unit.in_dll_set = false;
      unit.dll_group = -1;
    }
  }
  if (traffic_control) traffic_control->remove_train(train);
  player_unit().train->release_track();
  forget_train(player_unit());
  network_game.forget(train);
  units.erase(units.begin());
  following.forget_train(train);
  if (driven) std::cout << "the driven train is gone: the player is out where he was" << std::endl;
  return true;
}

bool TrainModel::driven_train_taken(std::uint64_t train) {
  Unit* unit = find_unit(train);
  // A train that is already remote gives false, so being told twice changes nothing.
  if (!unit || unit->remote) return false;
  if (unit == &player_unit() && unit->role == kRoleDriven) {
    leave_driven_train();
    std::cout << "the driven train is another player's now: the player is out where he was" << std::endl;
  }
  // Unlike a train that is gone, this one stays in the view. It loses its role, its traffic driver
  // and the controllers of all its cars, so nothing on this side drives it any more.
  unit->role = kRoleStanding;
  unit->remote = true;
  unit->traffic_driver.reset();
  simulation::Train& sim = *unit->train;
  for (std::size_t i = 0; i < sim.cars().size(); ++i) sim.set_controller(i, nullptr);
  sim.set_traffic_driven(false);
  sim.set_asleep(true);
  if (traffic_control) traffic_control->remove_train(train);
  network_game.forget(train);
  // Only after the unit has become remote and standing, so that the restart finds it in its new
  // state.
  if (dlls.running() && unit->in_dll_set) restart_legacy_dlls();
  return true;
}

}  // namespace tarvelo::viewer
