/*
 * Turns the track database, and the road database if there is one, into ground segments that a
 * ForestClearance keeps with a half width. Each section of a vector node is looked up by its
 * number, cut into short chords when it is curved, and added from end to end through point_along.
 * Roads and tracks differ in their half width alone.
 */
#include "tarvelo/renderer/forest_clearance.h"

#include <tarvelo/formats/track_database.h>
#include <tarvelo/formats/track_sections.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double max_piece = 4.0;    // metres of curve per segment
constexpr double max_pieces = 4096;  // a curve longer than 16 km is content gone wrong

struct GroundPoint {
  double x = 0, z = 0;  // absolute metres
};

// Where a section has led after `distance` metres, on the ground.
GroundPoint point_along(const formats::TrackVectorSection& start, const formats::TrackSection& section,
                        double distance) {
  const double length = section.length;
  distance = std::clamp(distance, 0.0, std::max(length, 0.0));
  // The share of the section covered so far, which scales its whole angle. A length of zero or
  // less gives the start point.
  const double fraction = length > 0 ? distance / length : 0.0;
  double forward = distance, sideways = 0;
  if (section.curved && section.radius > 0) {
    const double turn = double(section.angle) * pi / 180 * fraction;
    // A point on a circle: radius 100 and angle 90, half way along, turn 45 degrees and give 70.7
    // forward and 29.3 sideways. The sign of the angle picks the side.
    forward = std::sin(std::fabs(turn)) * section.radius;
    sideways = std::copysign((1 - std::cos(turn)) * section.radius, turn);
  } else if (section.skew) {
    const double turn = double(section.angle) * fraction;
    forward = std::cos(turn) * distance;
    sideways = std::sin(turn) * distance;
  }
  const double ay = start.ay;
  // Tiles are 2048 metres wide, and at heading 0 forward is +z and sideways +x. The sums stay in
  // double because a float moves in whole metres beyond about 8 million.
  return {double(start.tile_x) * 2048 + start.x + std::cos(ay) * sideways + std::sin(ay) * forward,
          double(start.tile_z) * 2048 + start.z + std::cos(ay) * forward - std::sin(ay) * sideways};
}

void add_database(ForestClearance& clearance, const formats::TrackDatabase& database,
                  const formats::TrackSections& sections, float half_width) {
  for (const formats::TrackNode& node : database.nodes) {
    if (node.kind != formats::kTrackVectorNode) continue;
    for (const formats::TrackVectorSection& start : node.sections) {
      const formats::TrackSection* section = sections.find_section(start.section);
      if (!section || !std::isfinite(section->length)) continue;
      const bool curved = section->curved && section->radius > 0;
      // A curve of 10 metres takes ceil(2.5) = 3 chords. The lower bound of 1 keeps the division
      // below valid when the length is zero.
      const double pieces =
          curved ? std::clamp(std::ceil(double(section->length) / max_piece), 1.0, max_pieces) : 1.0;
      GroundPoint from = point_along(start, *section, 0);
      for (int k = 1; k <= int(pieces); ++k) {
        const GroundPoint to = point_along(start, *section, double(section->length) * k / pieces);
        clearance.add_segment(from.x, from.z, to.x, to.z, half_width);
        from = to;
      }
    }
  }
}

}  // namespace

std::shared_ptr<ForestClearance> forest_clearance_from_tracks(const formats::TrackDatabase& tracks,
                                                              const formats::TrackDatabase* roads,
                                                              const formats::TrackSections& sections) {
  auto clearance = std::make_shared<ForestClearance>();
  add_database(*clearance, tracks, sections, track_clearance_half_width);
  if (roads) add_database(*clearance, *roads, sections, road_clearance_half_width);
  return clearance;
}

}  // namespace tarvelo::renderer
