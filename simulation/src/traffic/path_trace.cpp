/*
 * Lays a RoutePath out as runs of track legs, one search_route call per point, each starting where
 * the last one ended. Distances count from the start of a run, and a reversal closes the run,
 * turns the direction and starts again at zero. The first point that can't be reached stops the
 * work with an error, and runs closed before it stay in the result.
 */
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/route_search.h"

#include <cmath>

namespace tarvelo::simulation {
namespace {

void append_legs(TrackRun& run, const std::vector<TrackLeg>& legs, double sum) {
  for (TrackLeg leg : legs) {
    if (!run.legs.empty()) {
      TrackLeg& last = run.legs.back();
      // A search that starts in the middle of a node carries on the last leg: 40 to 100 and 100 to
      // 130 become 40 to 130.
      if (last.node == leg.node && last.forward == leg.forward && std::fabs(leg.from - last.to) <= 0.000001) {
        last.to = leg.to;
        continue;
      }
      if (leg.length() < 0.000000001) continue;
    }
    leg.start += sum;
    run.legs.push_back(leg);
  }
}

}  // namespace

TracedPath trace_path(const TrackNetwork& network, const RoutePath& path) {
  TracedPath out;
  out.name = path.name;
  const NetworkNode* start = network.node(path.start.node);
  if (!start || start->kind != formats::kTrackVectorNode) {
    out.error = "the start is not on a track";
    return out;
  }
  if (path.points.empty()) {
    out.error = "the path has no end point";
    return out;
  }
  TrackLocation at = path.start;
  double sum = 0;
  TrackRun run;
  for (size_t i = 0; i < path.points.size(); ++i) {
    const PathPoint& point = path.points[i];
    const RouteResult route = search_route(network, at, point.node, point.offset, point);
    if (!route.valid) {
      out.error = "no way to point " + std::to_string(i + 1) + " (node " + std::to_string(point.node) + ")";
      return out;
    }
    append_legs(run, route.legs, sum);
    for (const RoutePass& p : route.passes)
      run.passes.push_back({p.node, p.branch, p.facing, p.distance + sum, i});
    sum += route.length;
    run.stops.push_back({point.kind, sum, point.wait, i});
    at = route.end;
    if (point.kind == kPointEnd) break;
    // A reversal at the last point opens no new run, as nothing follows it.
    if (point.kind == kPointReversal && i + 1 < path.points.size()) {
      out.runs.push_back(std::move(run));
      run = TrackRun{};
      at.forward = !at.forward;
      sum = 0;
    }
  }
  if (!run.legs.empty()) out.runs.push_back(std::move(run));
  if (out.runs.empty()) out.error = "the path has no track";
  return out;
}

}  // namespace tarvelo::simulation
