#pragma once
// The train checker's track: one straight line along z in 500 m sections, built from texts that
// the ordinary track readers parse, and the survey's test run on it.

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

std::string test_track_sections_text();
std::string test_track_database_text(size_t sections);

// At least `length` metres; none when a text does not parse. Trains on it must go first.
std::unique_ptr<simulation::TrackNetwork> build_test_track(double length);

// A train on a test track of its own, 100 m beyond its length from the track's start, with
// keyboard controllers over its locomotives.
struct PlacedTestTrain {
  std::unique_ptr<simulation::TrackNetwork> track;  // declared first: it outlives the train
  std::unique_ptr<simulation::Train> train;
  std::shared_ptr<simulation::DriverHandles> handles;
};

// None, with the reason and a line end on `err`, when the train cannot be placed or has no engine.
std::optional<PlacedTestTrain> place_test_train(const std::vector<simulation::Train::CarSpec>& cars,
                                                const simulation::TrainSettings& settings, bool realistic,
                                                double track_length, double train_length, std::ostream& err);

struct TestRunResult {
  bool passed = false;
  std::string error;
  double top_speed = 0;      // m/s
  double stopping_time = 0;  // s
};

// 120 s at full power, then an emergency stop that must end within 600 s with every car finite.
TestRunResult run_test_consist(const std::vector<simulation::Train::CarSpec>& cars,
                               const simulation::TrainSettings& settings);

}  // namespace tarvelo::tools
