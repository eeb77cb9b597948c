// The view's small questions about its trains.
#include <cmath>

#include "core/train_model.h"

namespace tarvelo::viewer {

// Looks up trains among the units and answers short questions about them: which are placed, which
// speed category applies, whether one overlaps another. The pointers handed out are not owned by
// the caller; the units keep the trains.
simulation::Train* TrainModel::first_train() const {
  return units.empty() ? nullptr : player_unit().train.get();
}

simulation::Train* TrainModel::train_by_id(std::uint64_t id) const {
  for (const Unit& unit : units)
    if (unit.train && unit.train->id() == id) return unit.train.get();
  return nullptr;
}

std::vector<simulation::Train*> TrainModel::placed_trains() const {
  std::vector<simulation::Train*> out;
  for (const Unit& unit : units)
    if (unit.train && unit.train->network()) out.push_back(unit.train.get());
  // A train without a track network is not placed and is left out.
  return out;
}

// The speed posts' category: a service gives it outright, else freight unless a car carries
// passengers.
std::uint8_t TrainModel::limit_category(const Unit& unit) const {
  return unit.service_kind ? *unit.service_kind : unit.freight ? 2 : 1;
}

bool TrainModel::train_overlaps(const simulation::Train& train) const {
  const std::vector<simulation::TrackTraveller> mine = train.car_locations();
  if (mine.empty()) return false;
  for (const Unit& unit : units) {
    if (!unit.train || unit.train.get() == &train || !unit.train->network()) continue;
    const std::vector<simulation::TrackTraveller> theirs = unit.train->car_locations();
    for (std::size_t i = 0; i < mine.size(); ++i)
      for (std::size_t j = 0; j < theirs.size(); ++j) {
        if (mine[i].node != theirs[j].node) continue;
        // Two cars on one node overlap when their centres are closer than half their joint length:
        // 20 m and 16 m give 18, so 17 apart overlaps and 18 does not. Locations and cars are
        // paired by index.
        const double reach = (train.cars()[i].length() + unit.train->cars()[j].length()) / 2.0;
        if (std::fabs(mine[i].offset - theirs[j].offset) < reach) return true;
      }
  }
  return false;
}

double first_car_speed(const simulation::Train& train) {
  return train.cars().empty() ? 0.0 : train.cars()[0].speed;
}

}  // namespace tarvelo::viewer
