/*
 * Prints a route's id and start, then one world tile object by object, with a count for each kind
 * and the loader's warnings at the end. The route file is loaded before the world path is looked
 * at, so a bad route hides a bad path, and a refused path still has the route lines above it.
 * Warnings do not change the exit code.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/world/world_tile.h"

#include <exception>
#include <map>
#include <ostream>

namespace tarvelo::tools {
namespace {

// A path that join_native refuses and one that makes it throw both come back as nullopt, so the
// caller has one case to handle.
std::optional<core::VirtualPath> join_world(const core::VirtualPath& folder,
                                            const std::filesystem::path& world) {
  try {
    return folder.join_native(world);
  } catch (const std::exception&) {  // a name that is not valid UTF-8
    return std::nullopt;
  }
}

// What a kind holds beyond a placed shape.
void print_kind_details(std::ostream& out, const formats::WorldObjectPlacement& o) {
  if (o.kind == formats::kWorldDyntrack) {
    out << " track shape=" << o.section_index << " sections=";
    for (size_t i = 0; i < o.dynamic_sections.size(); ++i) {
      const formats::DynamicTrackSection& s = o.dynamic_sections[i];
      // The number is an angle for a curve and a length for a straight, and the closing m follows
      // the radius or the length: "curve -0.25 rad radius 400 m" against "straight 120 m".
      out << (i ? ";" : "") << s.id << (s.curve ? " curve " : " straight ") << s.a;
      if (s.curve) out << " rad radius " << s.b;
      out << " m";
    }
  } else if (o.kind == formats::kWorldPlatform) {
    out << " name=\"" << o.platform_name << "\" station=\"" << o.station_name << "\" items=";
    for (size_t i = 0; i < o.track_items.size(); ++i) out << (i ? "," : "") << o.track_items[i];
  }
}

// Objects by kind, in kind order, so that a kind the viewer does not draw is still seen.
void print_kind_counts(std::ostream& out, const formats::WorldTile& tile) {
  std::map<int32_t, size_t> kinds;
  for (const auto& o : tile.objects) ++kinds[o.kind];
  out << "kinds:";
  // A tile without objects prints "kinds:" and nothing more.
  bool first = true;
  for (const auto& [kind, count] : kinds) {
    out << (first ? " " : ", ") << formats::world_object_kind_name(kind) << ' ' << count;
    first = false;
  }
  out << '\n';
}

}  // namespace

int dump_world(std::ostream& out, const core::Vfs& vfs, const std::string& route,
               const std::filesystem::path& world) {
  const auto folder = core::VirtualPath::parse("ROUTES/" + route);
  // The default RouteFile just fills the slot when the name does not parse. The test of folder
  // therefore comes first, both in the condition and in the choice of message.
  const formats::RouteFile file = folder ? formats::find_route_file(vfs, *folder) : formats::RouteFile{};
  if (!folder || !file.error.empty()) {
    out << "route parse error: " << (folder ? file.error : std::string("not a route folder name: ") + route)
        << '\n';
    return kAssetDumpUnreadable;
  }
  out << "route: " << file.route_id << '\n';
  if (file.start) {
    out << "route start: tile=" << file.start->tile_x << ',' << file.start->tile_z
        << " local=" << file.start->x << ',' << file.start->z << '\n';
  }
  const auto path = join_world(*folder, world);
  if (!path) {
    print_asset_dump_usage(out);
    return kAssetDumpUsage;
  }
  const formats::WorldTile tile = formats::load_world_tile(vfs, *path);
  if (!tile.error.empty()) {
    out << "world parse error: " << tile.error << '\n';
    return kAssetDumpUnreadable;
  }
  // The count covers loaded objects; those left out appear in the warnings below.
  out << "world tile: " << tile.tile_x << ',' << tile.tile_z << " objects: " << tile.objects.size() << '\n';
  for (const auto& o : tile.objects) {
    out << formats::world_object_kind_name(o.kind) << " uid=" << o.uid << " shape=" << o.file_name.string()
        << " local=" << o.x << ',' << o.y << ',' << o.z << " rotation=" << o.rotation[0] << ','
        << o.rotation[1] << ',' << o.rotation[2] << ',' << o.rotation[3];
    print_kind_details(out, o);
    out << '\n';
  }
  print_kind_counts(out, tile);
  for (const std::string& warning : tile.warnings) out << "left out: " << warning << '\n';
  return kAssetDumpOk;
}

}  // namespace tarvelo::tools
