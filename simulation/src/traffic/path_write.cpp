/*
 * Writes traced runs back as a formats::TrackPath, the reverse of resolve_path. The junction
 * passes and stops of a run are merged by distance and go in that order to Writer, which appends a
 * point and a node for each and links it to the node before. Where the next event alone wouldn't
 * lead back to the branch taken, an extra guide point is put just past the junction.
 */
#include "path_branches.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

// This bit lies outside the two that resolve_path compares for reversals and waits.
constexpr uint32_t kGuideFlags = 4;
constexpr double kMaxGuide = 5;

struct Writer {
  formats::TrackPath& out;

  void add(const std::optional<WorldPose>& pose, uint32_t kind, uint32_t flags) {
    // A place without a pose is left out, and the chain then links straight over it.
    if (!pose) return;
    const auto index = static_cast<uint32_t>(out.nodes.size());
    if (!out.nodes.empty()) out.nodes.back().next = index;
    out.points.push_back({pose->tile_x, pose->tile_z, pose->x, pose->y, pose->z, kind, 0});
    out.nodes.push_back(
        {flags, formats::kPathNoNext, formats::kPathNoNext, static_cast<uint32_t>(out.points.size() - 1)});
  }
};

struct Event {
  double distance;
  const RunPass* pass;
  const RunStop* stop;
};

std::optional<WorldPose> pose_on(const TrackNetwork& network, const TrackRun& run, double distance) {
  const auto at = run.location_at(distance);
  return at ? network.location_at(at->node, at->offset) : std::nullopt;
}

uint32_t stop_flags(const RunStop& stop) {
  switch (stop.kind) {
    case kPointReversal:
      return formats::kPathReversal;
    case kPointWait: {
      // The wait must fit the upper 16 bits: 12.7 s is stored as 12, 70000 s as 65535, and a wait
      // that isn't finite as 0.
      const double seconds =
          std::isfinite(stop.wait) ? std::clamp(std::floor(double{stop.wait}), 0.0, 65535.0) : 0;
      return formats::kPathWait | (static_cast<uint32_t>(seconds) << 16);
    }
    case kPointEnd:
      return 0;
    default:
      return kGuideFlags;
  }
}

// The branch of the junction that leads to the next event.
std::optional<uint32_t> branch_to(const TrackNetwork& network, const TrackRun& run, uint32_t junction,
                                  const Event& next) {
  if (next.pass) return branch_leading_to(network, junction, std::nullopt, next.pass->node);
  const auto at = run.location_at(next.distance);
  return at ? branch_leading_to(network, junction, at->node, std::nullopt) : std::nullopt;
}

}  // namespace

formats::TrackPath path_to_pat_points(const TrackNetwork& network, const std::string& name,
                                      const TrackLocation& start, const std::vector<TrackRun>& runs) {
  formats::TrackPath out;
  out.name = out.path_name = out.display_name = name;
  Writer w{out};
  w.add(network.location_at(start.node, start.offset), 1, 0);
  for (const TrackRun& run : runs) {
    std::vector<Event> events;
    for (const RunPass& p : run.passes) events.push_back({p.distance, &p, nullptr});
    for (const RunStop& s : run.stops) events.push_back({s.distance, nullptr, &s});
    // Passes are listed first, so a pass stays ahead of a stop at the same distance.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.distance < b.distance; });
    for (size_t i = 0; i < events.size(); ++i) {
      const Event& e = events[i];
      if (e.stop) {
        w.add(pose_on(network, run, e.distance), 1, stop_flags(*e.stop));
        continue;
      }
      w.add(network.node_position(e.pass->node), 2, 0);
      // A trailing junction offers one way on, and after the last event there is no next point to
      // lead to.
      if (!e.pass->facing || i + 1 == events.size()) continue;
      const Event& next = events[i + 1];
      // Asks what resolve_path will ask on reading: which branch leads to the next point.
      const auto branch = branch_to(network, run, e.pass->node, next);
      if (branch && *branch == e.pass->branch) continue;
      // At most half way to the next event, so the guide stays between the two: events at 100 and
      // 106 put it at 103.
      const double guide = std::min(kMaxGuide, (next.distance - e.distance) / 2);
      w.add(pose_on(network, run, e.distance + guide), 1, kGuideFlags);
    }
  }
  return out;
}

}  // namespace tarvelo::simulation
