/*
 * Lays line segments with a half width along the tracks and roads of a route and collects them in
 * one ForestClearance. Each placed section is turned into points on the ground, and neighbouring
 * points are joined into segments. Tracks go in first if there is a network, then roads if their
 * database can be read and parsed.
 */
#include "tarvelo/viewer/scenes/roads/forest_clearance_build.h"

#include <algorithm>
#include <cmath>

#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/viewer/scenes/roads/road_database.h"

namespace tarvelo::viewer {

namespace {

struct GroundPoint {
  double x = 0, z = 0;  // tile × 2048 + local
};

GroundPoint ground_point(const formats::TrackVectorSection& placement, const formats::TrackSection& section,
                         float distance) {
  const simulation::WorldPose pose = simulation::TrackSection::pose_at(placement, section, distance);
  // Tiles are widened to double before the multiplication: tile 12000 gives 24576000, where a
  // float can no longer hold every whole metre.
  return {double(pose.tile_x) * 2048 + pose.x, double(pose.tile_z) * 2048 + pose.z};
}

int piece_count(const formats::TrackSection& section) {
  if (!section.curved && !section.skew) return 1;
  // One piece for each 4 m begun: a 30 m curve gives ceil(7.5) = 8 pieces of 3.75 m, if the cap
  // allows. Clamping comes before the cast, so a huge length cannot overflow the int.
  const double pieces = std::ceil(double(section.length) * 0.25);
  return int(std::clamp(pieces, 1.0, double(max_clearance_pieces)));
}

}  // namespace

void add_clearance_segments(renderer::ForestClearance& clearance, const formats::TrackDatabase& database,
                            const formats::TrackSections& sections, float half_width) {
  for (const formats::TrackNode& node : database.nodes) {
    if (node.kind != formats::kTrackVectorNode) continue;
    for (const formats::TrackVectorSection& placement : node.sections) {
      const formats::TrackSection* section = sections.find_section(placement.section);
      // A length that is no number cannot be cut into pieces.
      if (!section || !(section->length > 0) || !std::isfinite(section->length)) continue;
      const int n = piece_count(*section);
      GroundPoint from = ground_point(placement, *section, 0.0f);
      for (int i = 1; i <= n; ++i) {
        // Measured from the section's start each time, so rounding does not build up from piece to
        // piece.
        const GroundPoint to = ground_point(placement, *section, float(i) * section->length / float(n));
        clearance.add_segment(from.x, from.z, to.x, to.z, half_width);
        from = to;
      }
    }
  }
}

std::shared_ptr<renderer::ForestClearance> make_forest_clearance(const core::Vfs& vfs,
                                                                 const core::VirtualPath& route_folder,
                                                                 const simulation::TrackNetwork* network) {
  auto clearance = std::make_shared<renderer::ForestClearance>();
  if (network)
    add_clearance_segments(*clearance, network->database(), network->sections(),
                           renderer::track_clearance_half_width);
  const std::optional<std::string> text = read_road_database(vfs, route_folder);
  // Without readable roads the result still holds the track segments, and is never null.
  if (!text) return clearance;
  const formats::TrackDatabase roads = formats::parse_track_db(*text);
  if (!roads.error.empty()) return clearance;
  if (network) {
    add_clearance_segments(*clearance, roads, network->sections(), renderer::road_clearance_half_width);
  } else {
    // With no network to lend its section table, the route's own is loaded; if that fails, the
    // clearance stays empty.
    const formats::TrackSections sections = formats::load_tsection(vfs, route_folder);
    if (sections.error.empty())
      add_clearance_segments(*clearance, roads, sections, renderer::road_clearance_half_width);
  }
  return clearance;
}

}  // namespace tarvelo::viewer
