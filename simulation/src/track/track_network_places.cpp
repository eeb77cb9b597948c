#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {

size_t NetworkNode::section_index(double offset) const {
  const auto after = std::upper_bound(sections.begin(), sections.end(), offset,
                                      [](double value, const NodeSection& s) { return value < s.start; });
  return after == sections.begin() ? 0 : static_cast<size_t>(after - sections.begin()) - 1;
}

size_t NetworkNode::section_index_near(double offset, size_t near) const {
  constexpr size_t kSteps = 4;  // beyond a few sections the search is as quick
  if (near >= sections.size() || !std::isfinite(offset)) return section_index(offset);
  size_t i = near;
  for (size_t step = 0; i > 0 && offset < sections[i].start; ++step, --i)
    if (step == kSteps) return section_index(offset);
  for (size_t step = 0; i + 1 < sections.size() && !(offset < sections[i + 1].start); ++step, ++i)
    if (step == kSteps) return section_index(offset);
  return i;
}

std::optional<uint32_t> TrackNetwork::junction_for_shape(int32_t world_tile_x, int32_t world_tile_z,
                                                         uint32_t world_id) const {
  const auto found = junction_shapes_.find({world_tile_x, world_tile_z, world_id});
  if (found == junction_shapes_.end()) return std::nullopt;
  return found->second;
}

std::optional<WorldPose> TrackNetwork::node_position(uint32_t index) const {
  const NetworkNode* n = node(index);
  if (!n) return std::nullopt;
  if (n->has_uid) {
    WorldPose pose;
    pose.tile_x = n->uid.tile_x;
    pose.tile_z = n->uid.tile_z;
    pose.x = n->uid.x;
    pose.y = n->uid.y;
    pose.z = n->uid.z;
    pose.heading = n->uid.ay;
    pose.slope = n->uid.ax;
    return pose;
  }
  if (n->kind == formats::kTrackVectorNode) return location_at(index, 0);
  return std::nullopt;
}

std::optional<WorldPose> TrackNetwork::location_at(uint32_t index, double offset) const {
  const NetworkNode* n = node(index);
  if (!n || n->sections.empty()) return std::nullopt;
  offset = std::isfinite(offset) ? std::clamp(offset, 0.0, n->length) : 0.0;
  const NodeSection& s = n->sections[n->section_index(offset)];
  if (s.section) return TrackSection::pose_at(*s.placement, *s.section, offset - s.start);
  return TrackSection::straight_pose(*s.placement);
}

std::optional<NearestTrack> TrackNetwork::nearest_location(const formats::RoutePosition& point,
                                                           double max_distance, double step) const {
  // A step that is no positive number would never end the sampling.
  if (!(std::isfinite(step) && step > 0)) return std::nullopt;
  // A pose moves at most this far for every metre along its section, rise included.
  constexpr double kReach = std::numbers::sqrt2;
  std::optional<NearestTrack> best;
  for (const NetworkNode& n : nodes_) {
    if (n.index == 0 || n.kind != formats::kTrackVectorNode || n.sections.empty()) continue;
    // The pose at offset 0 is the first section's start, which needs no sines.
    const WorldPose start = TrackSection::straight_pose(*n.sections.front().placement);
    if (start.distance_to(point) > n.length + max_distance) continue;
    // Every section's own nearest place, so that in a fan of close tracks each is measured at
    // the point itself rather than at samples a step apart.
    for (const NodeSection& s : n.sections) {
      const double bound = best ? std::min(best->distance, max_distance) : max_distance;
      if (TrackSection::straight_pose(*s.placement).distance_to(point) - s.length * kReach > bound) continue;
      const double along =
          s.section ? SectionPoses(*s.placement, *s.section).nearest_along(point, step) : 0.0;
      const double offset = s.start + std::clamp(along, 0.0, s.length);
      const auto pose = location_at(n.index, offset);
      if (!pose) continue;
      const double d = pose->distance_to(point);
      if (d <= max_distance && (!best || d < best->distance)) best = NearestTrack{n.index, offset, d};
    }
  }
  return best;
}

}  // namespace tarvelo::simulation
