/*
 * Surveys the lamps of one route: it goes through the world tiles, finds the shape of each placed
 * object and sums the light sources from the shape's descriptor. Lamps are counted per placement,
 * while the descriptor of a shape is evaluated once and kept for the rest of the run. The report
 * gives the totals and then the sphere-lamp shapes that are placed most often.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/formats/world/world_tile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace tarvelo::tools {
namespace {

struct Lamps {
  int32_t cone = 0, sphere = 0, box = 0, night = 0;
  float reach = 0;  // metres; 0 without a sphere lamp
  // The night count is left out because it marks lamps already counted under one of the three
  // kinds.
  bool any() const { return cone > 0 || sphere > 0 || box > 0; }
};

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

Lamps lamps_of(const core::Vfs& vfs, const std::string& route, const std::string& shape) {
  Lamps lamps;
  const renderer::SearchContext context{route, std::nullopt};
  const auto found = renderer::content_search_paths(vfs, renderer::ContentKind::shape, shape, context);
  // A shape that is not found, or has no usable descriptor, yields zero lamps and is then passed
  // over like an unlit one.
  if (!found.found) return lamps;
  const formats::ShapeDescriptor sd = formats::load_sd_file(vfs, found.found->replace_extension(".sd"));
  if (!sd.shape) return lamps;
  for (const auto& light : sd.shape->light_sources) {
    const std::string& f = light.flags;
    // Each light adds to exactly one kind; one with neither word in its flags counts as a box.
    if (has(f, "light_cone"))
      ++lamps.cone;
    else if (has(f, "light_sphere"))
      ++lamps.sphere;
    else
      ++lamps.box;
    if (has(f, "night_auto") || has(f, "night_only")) ++lamps.night;
    if (has(f, "light_sphere")) {
      const float dx = light.position[0] - light.points_to[0], dy = light.position[1] - light.points_to[1],
                  dz = light.position[2] - light.points_to[2];
      // The distance between the lamp and the point it is aimed at, scaled by the sum of both
      // attenuation values: offsets 3, 4 and 0 give 5, and with 0.5 and 0.25 the reach is 3.75.
      // The largest one is kept.
      const float reach =
          std::sqrt(dx * dx + dy * dy + dz * dz) * (light.attenuation_a + light.attenuation_b);
      lamps.reach = std::max(lamps.reach, reach);
    }
  }
  return lamps;
}

int32_t add(int32_t a, int32_t b) {  // counts saturate rather than wrap
  // Added in 64 bits, so the sum itself cannot overflow: 2147483647 + 1 is seen as too large and
  // stays 2147483647. Only the upper end is tested, as counts are not negative.
  const int64_t sum = int64_t(a) + b;
  return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

}  // namespace

int dump_lights(std::ostream& out, const core::Vfs& vfs, const std::string& route) {
  const auto folder = core::VirtualPath::parse("ROUTES/" + route);
  std::optional<core::VirtualPath> world;
  if (folder) {
    // A failed join leaves the path empty, and the check below then reports it like a missing
    // folder.
    try {
      world = folder->join_native("WORLD");
    } catch (const std::exception&) {
    }
  }
  if (!world || !vfs.is_directory(*world)) {
    out << route << ": no WORLD folder\n";
    return kAssetDumpNotFound;
  }
  // Keyed by the shape name. Shapes without lamps are kept too, so they are not searched for again
  // at each placement.
  std::unordered_map<std::string, Lamps> cache;
  std::map<std::string, int32_t> placements;
  std::map<std::string, Lamps> sphere_shapes;
  int32_t files = 0, objects = 0, lit = 0;
  Lamps total;
  for (const auto& entry : vfs.list(*world)) {
    if (entry.is_directory) continue;
    const std::string_view ext = entry.path.extension();
    if (ext != ".w" && ext != ".W") continue;
    const formats::WorldTile tile = formats::load_world_tile(vfs, entry.path);
    // A tile that fails to load is skipped and not counted among the files.
    if (!tile.error.empty()) continue;
    files = add(files, 1);
    for (const auto& o : tile.objects) {
      objects = add(objects, 1);
      const std::string name = generic_text(o.file_name);
      auto it = cache.find(name);
      // lamps_of runs only for a new name; calling emplace without the search before it would read
      // the descriptor every time.
      if (it == cache.end()) it = cache.emplace(name, lamps_of(vfs, route, name)).first;
      const Lamps& lamps = it->second;
      if (!lamps.any()) continue;
      if (lamps.sphere > 0) {
        placements[name] = add(placements[name], 1);
        sphere_shapes[name] = lamps;
      }
      // Counts objects, while the totals count lamps: a shape with 2 cones placed 3 times adds 3
      // here and 6 to the cones.
      lit = add(lit, 1);
      total.cone = add(total.cone, lamps.cone);
      total.sphere = add(total.sphere, lamps.sphere);
      total.box = add(total.box, lamps.box);
      total.night = add(total.night, lamps.night);
    }
  }
  out << route << ": " << files << " world files, " << objects << " objects, " << lit
      << " with lamps; lamps: " << total.cone << " cone, " << total.sphere << " sphere, " << total.box
      << " box; " << total.night << " burn only at night\n";
  std::vector<std::pair<std::string, int32_t>> ranked(placements.begin(), placements.end());
  // The pairs arrive sorted by name from the map, and the stable sort keeps that order among equal
  // counts, so the report does not vary between runs.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // At most eight shapes are listed, fewer if the route has fewer.
  for (size_t i = 0; i < ranked.size() && i < 8; ++i) {
    const Lamps& lamps = sphere_shapes[ranked[i].first];
    out << "  sphere: " << ranked[i].first << " placed " << ranked[i].second << " times, " << lamps.sphere
        << " sphere lamp(s) each, reach about " << lamps.reach << " m\n";
  }
  return kAssetDumpOk;
}

}  // namespace tarvelo::tools
