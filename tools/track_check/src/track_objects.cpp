/*
 * Sets the track objects that a route's world tiles place against a track network and prints how
 * well the two agree. One pass over the WORLD folder gathers both kinds of object into a
 * WorldTrack, which two reports then read: one measures how far each placed object lies from the
 * network sections that name it, the other adds up dynamic track and compares it with its shapes.
 * Tiles that cannot be read are reported as failures, while the agreement figures are printed
 * without failing anything.
 */
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/dynamic_piece.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/tools/failure_report.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/track_check.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace tarvelo::tools {

namespace {

// A Dyntrack whose length and its dynamic track shape's differ by more than this lays other track.
constexpr double kShapeLengthTolerance = 0.01;

// Works from the network's side: each section looks up the object it names by tile and id, so an
// object that no section names is missing from the count.
void check_track_object_agreement(const WorldTrack& world, const simulation::TrackNetwork& network,
                                  std::ostream& out) {
  // The smallest distance so far for each object, since several sections may name the same one.
  std::map<TrackObjectKey, double> nearest;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode) continue;
    for (const simulation::NodeSection& s : node->sections) {
      if (!s.placement) continue;
      const TrackObjectKey key{s.placement->world_tile_x, s.placement->world_tile_z, s.placement->world_id};
      const auto found = world.track_objects.find(key);
      if (found == world.track_objects.end()) continue;
      const TrackObjectPosition& o = found->second;
      const formats::RoutePosition at{o.tile_x, o.tile_z, o.x, o.y, o.z};
      // The placement's own pose is measured first, then the pose at the section's far end.
      // Without a section there is no curve to follow, so the first distance stands alone.
      double d = simulation::TrackSection::straight_pose(*s.placement).distance_to(at);
      if (s.section)
        d = std::min(d,
                     simulation::TrackSection::pose_at(*s.placement, *s.section, s.length).distance_to(at));
      const auto [slot, fresh] = nearest.emplace(key, d);
      // emplace leaves an existing entry as it was, so a nearer section has to lower it here: 0.8
      // m, then 0.3 m, keeps 0.3 m.
      if (!fresh) slot->second = std::min(slot->second, d);
    }
  }
  // The indexing and back() below need at least one distance.
  if (nearest.empty()) return;
  std::vector<double> distances;
  for (const auto& [key, d] : nearest) distances.push_back(d);
  std::sort(distances.begin(), distances.end());
  const size_t n = distances.size();
  // The figures are picked by index without interpolation: of 20 objects the median is the value
  // at 10 and p95 the one at 19, here also the maximum.
  out << printf_text(
      "  TrackObj agreement: %zu objects, nearest section end median %.4f m, p95 %.3f m, max %.2f m\n", n,
      distances[n / 2], distances[n * 95 / 100], distances.back());
}

// The length of a dynamic track shape's sections, when it is one and all of them are known.
std::optional<double> shape_length(const formats::TrackSections& sections, uint32_t id) {
  const formats::TrackShape* shape = sections.find_shape(id);
  // Only the first path of the shape is measured.
  if (!shape || !shape->dynamic || shape->paths.empty()) return std::nullopt;
  double length = 0;
  for (const uint32_t s : shape->paths.front().sections) {
    const formats::TrackSection* section = sections.find_section(s);
    // One unknown section voids the whole sum; a partial length would be counted as differing
    // instead of as having no usable shape.
    if (!section) return std::nullopt;
    length += section->length;
  }
  return length;
}

void check_dynamic_track(const WorldTrack& world, const simulation::TrackNetwork& network,
                         std::ostream& out) {
  if (world.dynamic_track.empty()) return;
  size_t pieces = 0, empty = 0, shapeless = 0, differing = 0;
  double laid = 0;
  for (const formats::WorldObjectPlacement& o : world.dynamic_track) {
    double length = 0;
    for (const formats::DynamicTrackSection& s : o.dynamic_sections) {
      const double piece = formats::dynamic_piece_length(s.curve, s.a, s.b);
      ++pieces;
      if (piece == 0) ++empty;
      length += piece;
    }
    laid += length;
    const auto shape = shape_length(network.sections(), o.section_index);
    if (!shape) {
      ++shapeless;
    } else if (!(std::fabs(*shape - length) <= kShapeLengthTolerance)) {
      // The negated comparison also counts a NaN length here. Lengths of 50.00 m and 50.02 m
      // differ; 50.000 m and 50.005 m do not.
      ++differing;
    }
  }
  out << printf_text(
      "  Dyntrack: %zu objects, %zu pieces (%zu of no length), %.3f m laid; %zu name no dynamic track shape, "
      "%zu "
      "differ from theirs in length\n",
      world.dynamic_track.size(), pieces, empty, laid, shapeless, differing);
}

}  // namespace

WorldTrack collect_world_track(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  WorldTrack out;
  const auto world = route_folder.join("WORLD");
  if (!world) return out;
  const formats::WorldObjectKinds kinds{formats::kWorldTrackObj, formats::kWorldDyntrack};
  for (const core::VfsListEntry& entry : vfs.list(*world)) {
    if (entry.is_directory || core::to_lower_utf8(entry.path.extension()) != ".w") continue;
    formats::WorldTile tile = formats::load_world_tile(vfs, entry.path, kinds);
    if (!tile.error.empty()) {
      if (auto failed = formats::unreadable_world_tile(entry.path, tile))
        out.unreadable.push_back(std::move(*failed));
      // A tile with an error gives no objects, and the remaining tiles are still read.
      continue;
    }
    for (const std::string& warning : tile.warnings)
      out.left_out.push_back(std::string(entry.path.file_name()) + ": " + warning);
    for (formats::WorldObjectPlacement& p : tile.objects) {
      if (p.kind == formats::kWorldTrackObj) {
        // The key holds the tile of the file, the value the object's own tile, and the two may
        // differ. A uid repeated within a tile replaces the earlier position.
        out.track_objects[{tile.tile_x, tile.tile_z, p.uid}] = {p.tile_x, p.tile_z, p.x, p.y, p.z};
      } else {
        // This branch takes whatever is not a TrackObj, so it relies on `kinds` asking for
        // Dyntrack as the sole other kind.
        out.dynamic_track.push_back(std::move(p));
      }
    }
  }
  return out;
}

void check_track_objects(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                         const std::string& route, const simulation::TrackNetwork& network,
                         std::ostream& out) {
  const WorldTrack world = collect_world_track(vfs, route_folder);
  for (const formats::UnreadableWorldTile& tile : world.unreadable) report_failure(out, route, tile.text());
  for (const std::string& line : world.left_out) out << "  data: " << line << '\n';
  check_track_object_agreement(world, network, out);
  check_dynamic_track(world, network, out);
}

}  // namespace tarvelo::tools
