#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/world/world_tile.h"

#include <exception>
#include <ostream>

namespace tarvelo::tools {
namespace {

std::optional<core::VirtualPath> join_world(const core::VirtualPath& folder,
                                            const std::filesystem::path& world) {
  try {
    return folder.join_native(world);
  } catch (const std::exception&) {  // a name that is not valid UTF-8
    return std::nullopt;
  }
}

}  // namespace

int dump_world(std::ostream& out, const core::Vfs& vfs, const std::string& route,
               const std::filesystem::path& world) {
  const auto folder = core::VirtualPath::parse("ROUTES/" + route);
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
  out << "world tile: " << tile.tile_x << ',' << tile.tile_z << " objects: " << tile.objects.size() << '\n';
  for (const auto& o : tile.objects) {
    out << formats::world_object_kind_name(o.kind) << " uid=" << o.uid << " shape=" << o.file_name.string()
        << " local=" << o.x << ',' << o.y << ',' << o.z << " rotation=" << o.rotation[0] << ','
        << o.rotation[1] << ',' << o.rotation[2] << ',' << o.rotation[3] << '\n';
  }
  return kAssetDumpOk;
}

}  // namespace tarvelo::tools
