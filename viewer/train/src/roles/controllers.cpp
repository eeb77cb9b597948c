// Controllers by role: an ai train gets a traffic driver, the driven first Unit its DLLs, its
// native plug-in or keyboard controllers on its locomotives; standing trains get none.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

bool has_engine(const ViewUnit& unit) {
  return std::any_of(unit.cars.begin(), unit.cars.end(),
                     [](const ViewCar& car) { return car.definition && car.definition->engine; });
}

void remove_controllers(simulation::Train& train) {
  for (std::size_t i = 0; i < train.cars().size(); ++i) train.set_controller(i, nullptr);
}

}  // namespace

void TrainModel::attach_controllers(Unit& unit) {
  if (!unit.train) return;
  if (unit.role == kRoleDriven && !units.empty() && &unit == &player_unit()) {
    attach_driver_controls(nullptr);
    return;
  }
  remove_controllers(*unit.train);
  unit.traffic_driver.reset();
  unit.train->set_traffic_driven(false);
  if (unit.role != kRoleAi) return;
  std::string error;
  simulation::TrafficParams params;
  // Saved parameters may drive a train whose stock the view does not know as engines.
  if (!has_engine(unit) && !unit.driver_parameters) {
    error = "no engine";
  } else {
    const float route_limit = speed_limits ? speed_limits->default_limit() : 0.0f;
    params = unit.driver_parameters ? *unit.driver_parameters
                                    : simulation::traffic_params_for(*unit.train, route_limit);
    error = params.check();
  }
  if (!error.empty()) {
    std::cout << unit.name << ": not traffic: " << error << '\n';
    unit.role = kRoleStanding;
    return;
  }
  unit.traffic_driver = std::make_unique<simulation::TrafficDriver>(std::move(params));
  unit.train->set_traffic_driven(true);
  unit.train->set_asleep(false);
}

void TrainModel::attach_driver_controls(const std::pair<std::uint32_t, std::uint32_t>* ids) {
  if (units.empty() || !player_unit().train) return;
  Unit& first = player_unit();
  if (first.role != kRoleDriven) {
    attach_controllers(first);
    return;
  }
  std::uint64_t preferred = kAnyCar;
  if (ids && ids->first != 0)
    for (std::size_t i = 0; i < first.cars.size(); ++i)
      if (first.cars[i].id == ids->first) preferred = i;
  remove_controllers(*first.train);
  // The handles stay where the player left them; only the notch count is the new train's.
  keyboard.take_keeping_handles(*first.train, preferred);
  if (ids && keep_cab_through_change(*ids)) return;
  // The set starts again for the player's train; after a change of its cars, the other trains
  // that were in it (a cut part among them) stay in it.
  std::vector<std::uint64_t> members;
  if (ids)
    for (std::size_t u = 1; u < units.size(); ++u)
      if (units[u].in_dll_set && units[u].train) members.push_back(units[u].train->id());
  start_player_dlls();
  if (!dlls.running() || members.empty()) return;
  bool joined = false;
  for (Unit& unit : units)
    if (!unit.in_dll_set && unit.train &&
        std::find(members.begin(), members.end(), unit.train->id()) != members.end())
      joined = unit.in_dll_set = true;
  if (joined && !restart_legacy_dlls()) {
    std::fprintf(stderr, "locomotive DLLs: the other trains of the set not taken in again\n");
    std::fflush(stderr);
  }
}

}  // namespace tarvelo::viewer
