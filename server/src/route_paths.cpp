/*
 * Finds a route's path by name and works out where on the track a train on that path starts. The
 * path's first point is snapped to the nearest track, the direction is turned towards the next
 * node, and the place is then moved along the track by the requested distances.
 */
#include "tarvelo/core/utf8.h"
#include "tarvelo/server/route_services.h"
#include "tarvelo/simulation/track/track_network.h"
#include "world_tile.h"

namespace tarvelo::server {
namespace {

constexpr double kStartSearch = 20.0;  // metres around the path's first point
constexpr double kStartSampling = 2.0;

// Both indices are checked, so a caller may pass any node number, such as a node's next, and treat
// null as "no such point".
const formats::TrackPathPoint* node_point(const formats::TrackPath& path, std::uint32_t node) {
  if (node >= path.nodes.size() || path.nodes[node].point >= path.points.size()) return nullptr;
  return &path.points[path.nodes[node].point];
}

}  // namespace

const formats::TrackPath* find_path(const ServerRoute& route, const std::string& text) {
  const std::string wanted = core::to_lower_utf8(text);
  for (const formats::TrackPath& p : route.paths)
    if (core::to_lower_utf8(p.name) == wanted || core::to_lower_utf8(p.path_name) == wanted) return &p;
  return nullptr;
}

std::optional<simulation::TrackTraveller> path_start_place(const ServerRoute& route,
                                                           const formats::TrackPath& path, double length,
                                                           double spacing) {
  const formats::TrackPathPoint* first = node_point(path, 0);
  if (!first || !route.network) return std::nullopt;
  const auto at = route.network->nearest_location(
      {first->tile_x, first->tile_z, first->x, first->y, first->z}, kStartSearch, kStartSampling);
  if (!at) return std::nullopt;
  simulation::TrackTraveller start(*route.network, at->node, at->offset, true);
  // A probe moved by 1 shows which way forward leads; a negative dot product with the vector to
  // the next point means it leads away. Without a next node the direction stays forward.
  if (const formats::TrackPathPoint* next = node_point(path, path.nodes[0].next)) {
    const double dx = (next->tile_x - first->tile_x) * kTile + next->x - first->x;
    const double dz = (next->tile_z - first->tile_z) * kTile + next->z - first->z;
    const simulation::WorldPose before = start.pose();
    simulation::TrackTraveller probe = start;
    probe.move(1.0, simulation::JunctionMode::plain, simulation::kNoHolder);
    const simulation::WorldPose after = probe.pose();
    const double mx = (after.tile_x - before.tile_x) * kTile + after.x - before.x;
    const double mz = (after.tile_z - before.tile_z) * kTile + after.z - before.z;
    if (mx * dx + mz * dz < 0) start.forward = false;
  }
  // Backs up by spacing and faces the old way again before going length ahead: on track long
  // enough, spacing 5 and length 100 end 95 past the snapped point.
  if (spacing > 0) {
    start.forward = !start.forward;
    start.move(spacing, simulation::JunctionMode::plain, simulation::kNoHolder);
    start.forward = !start.forward;
  }
  start.move(length, simulation::JunctionMode::plain, simulation::kNoHolder);
  return start;
}

}  // namespace tarvelo::server
