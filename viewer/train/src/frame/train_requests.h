#pragma once
// What the start, the trains window and the route scene ask of the trains, waiting for the next
// frame to take it: a consist to load, a situation to read or to save, trains to put on the
// track, an activity to play, a train to uncouple.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/train/consists/train_to_place.h"

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

// Trains to put on the track and where they come from: "situation", "server", "activity".
struct TrainsToPut {
  std::vector<TrainToPlace> trains;
  std::string source;
};

// An activity handed over to play, and the folder its paths are read from.
struct ActivityToPlay {
  std::shared_ptr<const formats::Activity> activity;
  core::VirtualPath folder;
};

class TrainRequests {
 public:
  // Each ask replaces the one of its kind that still waits.
  void ask_consist(std::string name) { consist_ = std::move(name); }
  void ask_situation(std::string path) { situation_ = std::move(path); }
  void ask_trains(TrainsToPut trains) { trains_ = std::move(trains); }
  void ask_save(std::string name) { save_ = std::move(name); }
  void ask_activity(ActivityToPlay activity) { activity_ = std::move(activity); }
  // The player's train to be uncoupled before car index `car`.
  void ask_uncouple(std::uint64_t car) { uncouple_before_ = car; }

  // Whether an ask that replaces the trains waits: a consist, a situation, trains, an activity.
  bool replacing_waits() const {
    return !consist_.empty() || !situation_.empty() || !trains_.trains.empty() || activity_waits();
  }
  bool activity_waits() const { return activity_.activity != nullptr; }
  bool save_waits() const { return !save_.empty(); }

  // Each hands its ask over and forgets it: empty (no activity, no trains) when none waits.
  std::string take_consist() { return std::exchange(consist_, {}); }
  std::string take_situation() { return std::exchange(situation_, {}); }
  TrainsToPut take_trains() { return std::exchange(trains_, {}); }
  std::string take_save() { return std::exchange(save_, {}); }
  ActivityToPlay take_activity() { return std::exchange(activity_, {}); }
  std::optional<std::uint64_t> take_uncouple() { return std::exchange(uncouple_before_, std::nullopt); }

 private:
  std::string consist_;    // by name or virtual path
  std::string situation_;  // a situation file
  TrainsToPut trains_;
  std::string save_;  // a situation name
  ActivityToPlay activity_;
  std::optional<std::uint64_t> uncouple_before_;
};

}  // namespace tarvelo::viewer
