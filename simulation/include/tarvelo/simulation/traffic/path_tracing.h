#pragma once
// Paths on the network: a path file's points placed on the track, joined by route search into
// runs between reversals, and runs written back as a path.

#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/track/track_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

// On failure `valid` is false and `error` (when given) says why.
RoutePath resolve_path(const TrackNetwork& network, const formats::TrackPath& path,
                       std::string* error = nullptr);
// Runs finished before a failure stay in the result beside its error.
TracedPath trace_path(const TrackNetwork& network, const RoutePath& path);
formats::TrackPath path_to_pat_points(const TrackNetwork& network, const std::string& name,
                                      const TrackLocation& start, const std::vector<TrackRun>& runs);

// The nearest junction within `max_distance`; of equally near ones the higher index.
std::optional<uint32_t> find_junction_near(const TrackNetwork& network, const formats::RoutePosition& point,
                                           double max_distance);

struct RunPlace {
  uint64_t run = 0;
  double distance = 0;  // along that run
  double gap = 0;       // to the position
};
// The nearest sampled place of each run within `max_distance`, in run order.
std::vector<RunPlace> nearest_on_runs(const TrackNetwork& network, const std::vector<TrackRun>& runs,
                                      const formats::RoutePosition& point, double max_distance);

}  // namespace tarvelo::simulation
