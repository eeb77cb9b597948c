/*
 * Turns the nodes of a formats::TrackPath into a RoutePath that search_route and trace_path can
 * follow. Its one public function follows the node links, places each point on a junction or a
 * track, folds junctions into the next track point as limits on the way there, and last picks the
 * starting direction. A failure at any stage returns a RoutePath built by default, with the reason
 * in `error` when the caller passed one.
 */
#include "path_branches.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/route_search.h"

#include <vector>

namespace tarvelo::simulation {
namespace {

struct Placed {
  uint32_t path_node = 0;  // index in the path's node list
  uint32_t flags = 0;
  bool junction = false;
  uint32_t node = 0;
  double offset = 0;
};

RoutePath fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return {};
}

}  // namespace

RoutePath resolve_path(const TrackNetwork& network, const formats::TrackPath& path, std::string* error) {
  if (!path.error.empty()) return fail(error, path.error);
  if (path.nodes.empty()) return fail(error, "empty path");

  std::vector<uint32_t> chain;
  std::vector<bool> seen(path.nodes.size(), false);
  // A next index outside the list ends the chain, and so does a node already seen, so a path that
  // loops back on itself still ends.
  for (uint64_t i = 0, steps = 0; i < path.nodes.size() && !seen[i] && steps < 0xFFFFFFFFu; ++steps) {
    seen[i] = true;
    chain.push_back(static_cast<uint32_t>(i));
    i = path.nodes[i].next;
  }

  std::vector<Placed> placed;
  for (const uint32_t index : chain) {
    const formats::TrackPathNode& node = path.nodes[index];
    const formats::TrackPathPoint* point =
        node.point < path.points.size() ? &path.points[node.point] : nullptr;
    const formats::RoutePosition at =
        point ? formats::RoutePosition{point->tile_x, point->tile_z, point->x, point->y, point->z}
              : formats::RoutePosition{};
    Placed p{index, node.flags};
    if (point && point->kind == 2) {
      auto junction = find_junction_near(network, at, 3);
      // The wider radius is tried only when nothing is found within the narrow one.
      if (!junction) junction = find_junction_near(network, at, 8);
      if (!junction) return fail(error, "no junction at path point " + std::to_string(index));
      p.junction = true;
      p.node = *junction;
    } else {
      const auto track = point ? network.nearest_location(at, 10, 2) : std::nullopt;
      if (!track) return fail(error, "no track at path point " + std::to_string(index));
      p.node = track->node;
      p.offset = track->offset;
    }
    placed.push_back(p);
  }
  if (placed.size() < 2) return fail(error, "the path has fewer than two points");
  if (placed.front().junction) return fail(error, "the path starts at a junction");
  if (placed.back().junction) return fail(error, "the path ends at a junction");

  RoutePath out;
  out.name = !path.display_name.empty() ? path.display_name
             : !path.path_name.empty()  ? path.path_name
                                        : path.name;
  out.start = {placed.front().node, placed.front().offset, true};
  // Collects the junctions crossed since the last track point. They belong to the point that
  // follows, because search_route takes them as limits on the way to it.
  PathPoint pending;
  for (size_t i = 1; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    if (p.junction) {
      pending.junctions_to_pass.push_back(p.node);
      // In range, because the last placed point was checked not to be a junction.
      const Placed& next = placed[i + 1];
      const auto b = next.junction ? branch_leading_to(network, p.node, std::nullopt, next.node)
                                   : branch_leading_to(network, p.node, next.node, std::nullopt);
      // Without an entry here the search may take the junction by any branch.
      if (b) pending.branches[p.node] = *b;
      continue;
    }
    PathPoint point = std::move(pending);
    pending = PathPoint{};
    point.node = p.node;
    point.offset = p.offset;
    if (i + 1 == placed.size()) {
      point.kind = kPointEnd;
    } else if ((p.flags & 3u) == formats::kPathReversal) {
      point.kind = kPointReversal;
    } else if ((p.flags & 3u) == formats::kPathWait) {
      point.kind = kPointWait;
      // Whole seconds sit in the upper 16 bits: flags of (30 << 16) | kPathWait give a wait of 30.
      point.wait = static_cast<float>(p.flags >> 16);
    }
    out.points.push_back(std::move(point));
  }

  const PathPoint& first = out.points.front();
  TrackLocation backward = out.start;
  backward.forward = false;
  const RouteResult ahead = search_route(network, out.start, first.node, first.offset, first);
  const RouteResult behind = search_route(network, backward, first.node, first.offset, first);
  if (!ahead.valid && !behind.valid) return fail(error, "the path's first leg does not connect");
  // The shorter way wins and a tie goes forward: 120 m ahead against 80 m behind starts the train
  // backward.
  out.start.forward = ahead.valid && (!behind.valid || !(behind.length < ahead.length));
  out.valid = true;
  return out;
}

}  // namespace tarvelo::simulation
