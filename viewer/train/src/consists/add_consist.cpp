// Trains put on the track from a description: situations, activities and the server.
#include <cstdio>
#include <iostream>

#include "core/train_model.h"
#include "roles/track_place.h"

namespace tarvelo::viewer {
namespace {

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::uint64_t TrainModel::add_consist(const TrainToPlace& place, bool is_remote, std::string* error) {
  if (!place.place || place.cars.empty()) {
    set_error(error, "no place or no cars");
    return 0;
  }
  Unit unit;
  WagonStore definitions;
  if (std::string failed = build_cars(place.name, place.cars, unit, definitions, place.extras);
      !failed.empty()) {
    set_error(error, std::move(failed));
    return 0;
  }
  if (std::string failed = put_train_at(*unit.train, route.network(), *place.place); !failed.empty()) {
    set_error(error, std::move(failed));
    return 0;
  }
  consists.keep(std::move(definitions));
  unit.role = kRoleStanding;
  unit.remote = is_remote;
  unit.train->set_asleep(true);
  consists.number(unit.cars);
  unit.reset_track_history();
  const std::uint64_t id = unit.train->id();
  units.push_back(std::move(unit));
  return id;
}

std::uint64_t TrainModel::take_in_network_train(const TrainToPlace& place, std::string* error) {
  const std::uint64_t id = add_consist(place, false, error);
  if (id == 0 || !dlls.running()) return id;
  Unit* unit = unit_of(id);
  if (!unit) return id;
  // The player's own train runs its DLLs in the set with his other trains.
  unit->in_dll_set = true;
  if (restart_legacy_dlls()) return id;
  std::fprintf(stderr, "locomotive DLLs: train %s not taken in\n", unit->name.c_str());
  std::fflush(stderr);
  // It runs without DLLs; the set goes on with the trains it had.
  if (Unit* again = unit_of(id)) again->in_dll_set = false;
  restart_legacy_dlls();
  return id;
}

std::uint64_t TrainModel::add_remote_train(const TrainToPlace& place, std::string* error) {
  return add_consist(place, true, error);
}

}  // namespace tarvelo::viewer
