// Trains that come back to the player: one the server hands back, and his own whose DLLs kept
// running while he drove another.
#include <cstdio>
#include <iostream>
#include <utility>

#include "core/train_model.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

bool TrainModel::resume_returned_train(std::uint64_t train) {
  Unit* unit = unit_of(train);
  if (!unit || !unit->remote) return false;
  unit->remote = false;
  unit->role = kRoleStanding;
  // What the other player's sounds sent no longer applies.
  for (Car& car : unit->cars) {
    car.sounds.pending_values.clear();
    car.sounds.has_remote_values = false;
  }
  if (!dlls.running()) return true;
  unit->in_dll_set = true;
  restart_legacy_dlls();
  // The rebuild may have moved the Unit; its name is read after it.
  const std::uint64_t kept = dlls.take_resumed_with_dll();
  if (kept != 0) {
    const Unit* now = unit_of(train);
    std::cout << "locomotive DLLs: " << kept << " cars of " << (now ? now->name : std::string())
              << " back with their DLLs as they left them\n";
  }
  return true;
}

bool TrainModel::resume_left_train_dlls() {
  if (!dlls.running() || units.empty() || !player_unit().train || !player_unit().in_dll_set) return false;
  Unit& unit = player_unit();
  const trainplugin::LegacyConsist* consist = dlls.set()->consist.get();
  const auto dll_car = [&](std::size_t i) {
    return consist && unit.dll_group >= 0 &&
           consist->group_flag(static_cast<std::uint64_t>(unit.dll_group), i);
  };
  // The first DLL engine with a cab, else the first DLL car.
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; !chosen && i < unit.cars.size(); ++i)
    if (dll_car(i) && car_has_interior(unit.cars[i].definition)) chosen = i;
  for (std::size_t i = 0; !chosen && i < unit.cars.size(); ++i)
    if (dll_car(i)) chosen = i;
  if (!chosen) return false;

  simulation::Train& train = *unit.train;
  for (std::size_t i = 0; i < train.cars().size(); ++i) train.set_controller(i, nullptr);
  keyboard.take(train, *chosen);
  if (!restart_legacy_dlls()) return false;
  // The rebuild keeps the first Unit first.
  Unit& first = player_unit();
  if (!dlls.set()->consist || dlls.set()->driven_unit() != static_cast<std::int64_t>(*chosen))
    if (!dlls.switch_driven_car(*chosen, *first.train, first.start_state.value_or(-1))) return false;
  const std::int64_t driven = dlls.set()->consist ? dlls.set()->driven_unit() : -1;
  select_driven_cab(driven >= 0 ? static_cast<std::uint64_t>(driven) : kAnyCar);
  std::fprintf(stderr, "locomotive DLLs: the player takes car %zu of a train they had left\n",
               static_cast<std::size_t>(driven + 1));
  std::fflush(stderr);
  attach_native();
  return true;
}

std::vector<CarSoundChange> TrainModel::take_car_sound_changes(std::uint64_t train) {
  Unit* unit = unit_of(train);
  if (!unit || unit->remote) return {};
  std::vector<CarSoundChange> changes;
  changes.reserve(unit->cars.size());
  for (Car& car : unit->cars) {
    CarSoundChange change;
    const std::vector<std::int32_t> events = std::exchange(car.sounds.net_events, {});
    change.events.assign(events.begin(), events.end());
    change.values = car.sounds.net_values;
    change.distance = car.sounds.net_distance_travelled;
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace tarvelo::viewer
