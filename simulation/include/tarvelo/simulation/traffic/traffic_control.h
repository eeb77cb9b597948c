#pragma once
// The trains that follow paths on their own: their runs, their progress along them, the
// junctions they claim ahead, who goes first, single-track meets and held block points.

#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/simulation/track/track_run.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;
class Train;

struct TrafficSettings {
  double reach = 3000;            // m: junctions are claimed up to this far ahead
  double precedence_margin = 30;  // s: how much later another train must arrive to lose its turn
};

struct TrafficStop {
  uint32_t point = 0;  // block point id
  uint64_t run = 0;
  double distance = 0;  // along that run
};

struct OccupiedLeg {
  uint32_t node = 0;
  bool forward = true;

  bool operator==(const OccupiedLeg&) const = default;
};

struct TrafficProgress {
  bool on_run = false;
  uint64_t run = 0;
  double position = 0;       // of the train's farther end along the run
  double rear_position = 0;  // of its nearer end
  bool front_ahead = true;
  double target = 0;  // the way is clear up to here
  uint32_t target_junction = 0;
  bool waits = false;  // the target is set by a junction
  uint64_t blocking_train = 0;
  uint64_t next_stop = 0;
  bool finished = false;
  uint32_t held_point = 0;
  bool at_block_point = false;
  uint64_t leg_hint = 0;
  std::vector<uint64_t> requested;  // indices into the run's passes
  std::vector<OccupiedLeg> occupied_legs;
  double standing_time = 0;
  double speed = 0;
};

struct TrafficEntry {
  uint64_t train = 0;
  formats::TrackPath path;
  TracedPath traced;
  TrafficProgress progress;
  std::vector<TrafficStop> stops;
  std::vector<bool> stop_done;
  // The ends as the last tick found them along the run, and what that gave: a train standing
  // on the same run is found in the same place again without a search.
  struct Found {
    const TrackRun* run = nullptr;
    uint32_t front_node = 0, rear_node = 0;
    double front_offset = 0, rear_offset = 0;
    bool front_forward = true, rear_forward = true;
    double length = 0;
    uint64_t hint = 0;
    bool located = false;
    bool front_ahead = true;
    double position = 0, rear_position = 0;
    uint64_t leg_hint = 0;
  };
  std::optional<Found> found;
};

class TrafficControl {
 public:
  TrafficControl(const TrackNetwork& network, TrafficSettings settings = {});
  // Cancels every junction request of its trains: a request left queued would keep the
  // junction from ever being thrown with no holder. Destroy it before the network.
  ~TrafficControl();
  TrafficControl(const TrafficControl&) = delete;
  TrafficControl& operator=(const TrafficControl&) = delete;

  void assign(uint64_t train, formats::TrackPath path, TracedPath traced);
  void set_stops(uint64_t train, std::vector<TrafficStop> stops);
  void remove_train(uint64_t train);
  void set_block_point(uint32_t id, uint8_t state, double reach);
  bool block_point_holds(uint32_t id) const;

  const formats::TrackPath* path(uint64_t train) const;
  const TracedPath* runs(uint64_t train) const;
  const TrafficProgress* progress(uint64_t train) const;
  const std::vector<TrafficStop>* train_stops(uint64_t train) const;
  const TrafficEntry* entry(uint64_t train) const;
  std::optional<double> distance_left(uint64_t train) const;
  // The wait at the next stop is over.
  void pass_stop(uint64_t train);
  bool next_run(uint64_t train);
  // One tick, after the trains have moved.
  void step(std::span<Train* const> trains);

  const TrafficSettings& settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::simulation
