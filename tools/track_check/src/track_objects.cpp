#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/track_check.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace tarvelo::tools {

std::map<TrackObjectKey, TrackObjectPosition> collect_track_objects(const core::Vfs& vfs,
                                                                    const core::VirtualPath& route_folder) {
  std::map<TrackObjectKey, TrackObjectPosition> out;
  const auto world = route_folder.join("WORLD");
  if (!world) return out;
  for (const core::VfsListEntry& entry : vfs.list(*world)) {
    if (entry.is_directory || core::to_lower_utf8(entry.path.extension()) != ".w") continue;
    const formats::WorldTile tile = formats::load_world_tile(vfs, entry.path, formats::kWorldTrackObj);
    if (!tile.error.empty()) continue;
    for (const formats::WorldObjectPlacement& p : tile.objects)
      out[{tile.tile_x, tile.tile_z, p.uid}] = {p.tile_x, p.tile_z, p.x, p.y, p.z};
  }
  return out;
}

void check_track_objects(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                         const simulation::TrackNetwork& network, std::ostream& out) {
  const auto objects = collect_track_objects(vfs, route_folder);
  std::map<TrackObjectKey, double> nearest;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode) continue;
    for (const simulation::NodeSection& s : node->sections) {
      if (!s.placement) continue;
      const TrackObjectKey key{s.placement->world_tile_x, s.placement->world_tile_z, s.placement->world_id};
      const auto found = objects.find(key);
      if (found == objects.end()) continue;
      const TrackObjectPosition& o = found->second;
      const formats::RoutePosition at{o.tile_x, o.tile_z, o.x, o.y, o.z};
      double d = simulation::TrackSection::straight_pose(*s.placement).distance_to(at);
      if (s.section)
        d = std::min(d,
                     simulation::TrackSection::pose_at(*s.placement, *s.section, s.length).distance_to(at));
      const auto [slot, fresh] = nearest.emplace(key, d);
      if (!fresh) slot->second = std::min(slot->second, d);
    }
  }
  if (nearest.empty()) return;
  std::vector<double> distances;
  for (const auto& [key, d] : nearest) distances.push_back(d);
  std::sort(distances.begin(), distances.end());
  const size_t n = distances.size();
  out << printf_text(
      "  TrackObj agreement: %zu objects, nearest section end median %.4f m, p95 %.3f m, max %.2f m\n", n,
      distances[n / 2], distances[n * 95 / 100], distances.back());
}

}  // namespace tarvelo::tools
