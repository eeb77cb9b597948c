// Playing a saved snapshot offline: junctions first, then every train that fits on the track,
// the first one the server gave this client driven and the others left standing; the signal
// heads later, since the signal system loads in the background.

#include "tarvelo/viewer/scenes/signals/snapshot_application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvelo::viewer {

void report_snapshot_result(std::string_view what, const simulation::EditReport& result) {
  std::string line = "snapshot: " + std::to_string(result.applied) + " " + std::string(what);
  if (!result.messages.empty())
    line += ", " + std::to_string(result.messages.size()) + " do not fit (" + result.messages.front() + ")";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::optional<std::vector<formats::ConsistDefinition::Entry>> snapshot_cars(const net::TrainRecord& train,
                                                                            std::string* error) {
  std::vector<formats::ConsistDefinition::Entry> cars;
  for (size_t k = 0; k < train.cars.size(); ++k) {
    const net::TrainCar& car = train.cars[k];
    const simulation::CarReference reference = simulation::split_car_reference(car);
    // The split names no car for references that climb out of the trainset folder or name a
    // root or a drive: a file from a snapshot must not reach anywhere else.
    if (reference.name.empty()) {
      if (error) *error = "car " + std::to_string(k) + ": the car reference is refused";
      return std::nullopt;
    }
    formats::ConsistDefinition::Entry entry;
    entry.engine = reference.is_engine;
    entry.file = reference.name;
    entry.folder = reference.folder;
    entry.uid = static_cast<int32_t>(car.id);
    entry.flip = (car.flags & 1u) != 0;
    entry.cold = (car.flags & 2u) != 0;
    if (car.hand_brake && std::isfinite(*car.hand_brake)) {
      entry.hand_brake_percent = std::clamp(*car.hand_brake, 0.0f, 1.0f) * 100.0f;
      entry.has_hand_brake_percent = true;
    }
    cars.push_back(std::move(entry));
  }
  return cars;
}

void apply_snapshot(const net::Snapshot& snapshot, simulation::TrackNetwork& network,
                    PendingTrains& pending) {
  report_snapshot_result("junctions set", simulation::apply_junctions(network, snapshot.junctions));

  std::vector<SnapshotTrain> placed;
  bool driven_given = false;
  for (const net::TrainRecord& train : snapshot.trains) {
    SnapshotTrain record;
    record.name = simulation::train_label(train);
    std::string error;
    record.front = simulation::place_train_at(network, train, &error);
    std::optional<std::vector<formats::ConsistDefinition::Entry>> cars;
    if (record.front) cars = snapshot_cars(train, &error);
    if (!record.front || !cars) {
      std::printf("snapshot: train %u: %s\n", train.id, error.c_str());
      continue;
    }
    if (train.assignment && train.assignment->yours && !driven_given) {
      record.role = kRoleDriven;
      driven_given = true;
    }
    record.cars = std::move(*cars);
    placed.push_back(std::move(record));
  }
  std::printf("snapshot: %zu of %zu trains to put on the track\n", placed.size(), snapshot.trains.size());
  std::fflush(stdout);
  if (!placed.empty()) {
    pending.trains = std::move(placed);
    pending.source = "snapshot";
  }
}

void apply_snapshot_signal_heads(const net::Snapshot& snapshot, simulation::SignalSystem& signals) {
  report_snapshot_result("signal heads set", simulation::apply_signal_heads(signals, snapshot.signal_heads));
}

}  // namespace tarvelo::viewer
