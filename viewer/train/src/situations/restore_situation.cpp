// Trains of a situation, of the server or of an activity put on the track in place of every
// train of the view.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/train_model.h"
#include "roles/track_place.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

// Builds the new trains completely before touching the present ones, so a list that cannot be used
// returns its error while the old trains still stand. After that the old Units are taken down, the
// new ones are put on the track one by one, and the player's controls are tied to the first that
// fits. Trains lost on the way are printed and counted, and the counts make up the returned text;
// an empty text means that none was counted as lost.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The front of a train known by its rear: a train length on from there. Empty with the front set,
// else why.
std::string front_from_rear(const simulation::TrackNetwork* network, const simulation::TrackLocation& rear,
                            double length, simulation::TrackLocation& front) {
  // Tested before the traveller is built, which dereferences the network and starts from this
  // place.
  if (!place_on_track(network, rear)) return "no track at that place";
  simulation::TrackTraveller traveller(*network, rear.node, rear.offset, rear.forward);
  traveller.move(length, simulation::JunctionMode::plain, simulation::kNoHolder);
  // The direction is the traveller's after the move, not the rear's.
  front = {traveller.node, traveller.offset, traveller.forward};
  return {};
}

}  // namespace

// `pending` is emptied at once, whatever the outcome. With skip_missing false the first train that
// cannot be built ends the call with its error; with true it is printed and the others go on.
std::string TrainModel::restore_situation(TrainsToPut& pending, bool skip_missing) {
  std::vector<TrainToPlace> trains = std::exchange(pending.trains, {});
  const std::string source = std::exchange(pending.source, {});
  // A train without cars, or with neither a place nor a rear, goes silently and is in neither
  // count.
  std::erase_if(trains, [](const TrainToPlace& t) { return t.cars.empty() || (!t.place && !t.rear); });
  if (trains.empty()) return tr("no trains to put on the track");
  // At most one driven train, the first that was, and it comes first.
  std::stable_partition(trains.begin(), trains.end(),
                        [](const TrainToPlace& t) { return t.role == kRoleDriven; });
  // Driven, ai, driven becomes driven, standing, ai: the partition puts both driven trains first,
  // and only index 0 keeps the role.
  for (std::size_t i = 1; i < trains.size(); ++i)
    if (trains[i].role == kRoleDriven) trains[i].role = kRoleStanding;

  WagonStore store;
  // Holds pointers into `trains`, which must not grow or be reordered from here on.
  std::vector<std::pair<Unit, const TrainToPlace*>> made;
  std::size_t not_made = 0;
  for (const TrainToPlace& train : trains) {
    Unit unit;
    if (std::string error = build_cars(train.name, train.cars, unit, store, train.extras); !error.empty()) {
      if (!skip_missing) return error;
      say(source + ": " + train.name + " left out: " + error);
      ++not_made;
      continue;
    }
    unit.role = train.role;
    if (train.activity_id) {
      unit.activity_id = train.activity_id;
      for (Car& car : unit.cars) car.activity_id = train.activity_id;
    }
    made.emplace_back(std::move(unit), &train);
  }
  // The last return that leaves the present trains in place.
  if (made.empty()) return trf("none of the %zu trains could be made (see tarvelo.log)", trains.size());

  // The present trains go; their cars, cabs and handles with them.
  drop_second_cab(false);
  for (Unit& unit : units) {
    if (!unit.train) continue;
    // Traffic control is told by id, and the track released, while the train still exists; after
    // units.clear() there is no train to ask.
    if (traffic_control) traffic_control->remove_train(unit.train->id());
    unit.train->release_track();
  }
  cabs.forget(true);
  following.forget_train();
  // The old cars point into the old definitions: the Units go first.
  units.clear();
  step_counts.clear();
  keyboard.drop();
  consists.replace(std::move(store));

  std::size_t not_fitting = 0;
  for (auto& [unit, train] : made) {
    simulation::TrackLocation front{};
    std::string error;
    // A place wins over a rear. Without a place the rear is there, since the filter at the top let
    // no other train through.
    if (train->place)
      front = *train->place;
    else
      error = front_from_rear(route.network(), *train->rear, unit.train->length(), front);
    if (error.empty()) error = put_train_at(*unit.train, route.network(), front);
    if (!error.empty()) {
      say(source + ": " + train->name + ": " + error);
      ++not_fitting;
      continue;
    }
    consists.number(unit.cars);
    unit.reset_track_history();
    if (unit.role == kRoleStanding) unit.train->set_asleep(true);
    units.push_back(std::move(unit));
  }
  // The old trains are already gone here, so the view is left with none.
  if (units.empty()) return tr("none of the saved trains fits on the track");

  for (std::size_t i = 1; i < units.size(); ++i) attach_controllers(units[i]);
  // If the driven train did not fit, a standing or ai train has moved up to the front and the else
  // branch runs.
  Unit& first = player_unit();
  if (first.role == kRoleDriven) {
    keyboard.take(*first.train, kAnyCar);
    cabs.set_driven_train_name(first.name);
    dlls.enter_next_with_brakes();
    start_player_dlls();
  } else {
    attach_controllers(first);
    cabs.set_driven_train_name({});
  }
  player_start.end_path_start_wait();
  frame.restart_steps();
  say(source + ": " + std::to_string(units.size()) + " trains put back, the first " +
      train_role_word(first.role) + " (" + first.name + ")");

  std::string result;
  if (not_made > 0)
    result = trf("%zu trains could not be made: their stock is missing (see tarvelo.log)", not_made);
  // With one train not made and one not fitting, both sentences are returned, joined by "; ".
  if (not_fitting > 0) {
    if (!result.empty()) result += "; ";
    result += trf("%zu of the saved trains did not fit on the track", not_fitting);
  }
  return result;
}

std::string TrainModel::restore_server_trains(TrainToPlace train) {
  train.role = kRoleDriven;
  TrainsToPut pending;
  pending.trains.push_back(std::move(train));
  pending.source = "server";
  return restore_situation(pending, false);
}

}  // namespace tarvelo::viewer
