#pragma once
// The traffic controller's state, shared by its lifecycle, its tick and its planning.

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_control.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

struct TrafficControl::Impl {
  const TrackNetwork* network;
  TrafficSettings settings;
  std::map<uint64_t, std::unique_ptr<TrafficEntry>> entries;
  std::map<uint32_t, uint8_t> block_points;
  // Scratch of the tick, kept so that a tick allocates nothing once the first has sized it.
  std::vector<std::pair<uint64_t, Train*>> by_id;
  std::vector<OccupiedLeg> after;
  std::vector<uint64_t> claimed;

  TrafficEntry* find(uint64_t train) const {
    const auto it = entries.find(train);
    return it == entries.end() ? nullptr : it->second.get();
  }
  const TrackRun* current_run(const TrafficEntry& e) const {
    return e.progress.run < e.traced.runs.size() ? &e.traced.runs[e.progress.run] : nullptr;
  }
  bool holds(uint32_t point) const {
    const auto it = block_points.find(point);
    return it == block_points.end() || it->second != 0;
  }
  void cancel_run_requests(TrafficEntry& e) const;
  // Puts `target` and the junction claims of one located train.
  void plan(TrafficEntry& e);
};

}  // namespace tarvelo::simulation
