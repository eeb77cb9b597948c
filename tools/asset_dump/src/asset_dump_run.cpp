/*
 * Runs the program from arguments to exit code: parse, choose one mode, open the installation and
 * hand over to the matching dump. Modes are tried in a fixed order, lights, world, shape
 * description and then single asset, and each returns its own code.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"

#include <algorithm>
#include <ostream>

namespace tarvelo::tools {
namespace {

int lights_mode(std::ostream& out, const core::Vfs& vfs, const std::string& which) {
  if (which != "all") return dump_lights(out, vfs, which);
  // With "all" the highest code of any route is returned: one route giving 2 among others giving 0
  // yields 2, and the remaining routes are still reported. Without a ROUTES folder the result is
  // 0.
  int code = kAssetDumpOk;
  const auto routes = core::VirtualPath::parse("ROUTES");
  if (!routes || !vfs.is_directory(*routes)) return code;
  for (const auto& entry : vfs.list(*routes)) {
    if (!entry.is_directory) continue;
    code = std::max(code, dump_lights(out, vfs, std::string(entry.path.file_name())));
  }
  return code;
}

// Accepts one mode at a time: a world file needs a route, a shape description excludes asset and
// kind, and an asset needs its kind. So "--sd x --kind shape" is refused.
bool valid_modes(const AssetDumpOptions& o) {
  if (o.world) return !o.sd && !o.asset && !o.kind && o.route;
  if (o.sd) return !o.asset && !o.kind;
  return o.asset && o.kind;
}

}  // namespace

int run_asset_dump(const std::vector<std::string>& args, std::ostream& out) {
  const std::optional<AssetDumpOptions> o = parse_asset_dump_arguments(args);
  if (!o) {
    print_asset_dump_usage(out);
    return kAssetDumpUsage;
  }
  // Decided before the mode check, so other mode options given beside --lights have no effect.
  if (o->lights) {
    const auto vfs = open_installation(*o->root);
    return lights_mode(out, *vfs, *o->lights);
  }
  // The dereferences below rely on this check having passed.
  if (!valid_modes(*o)) {
    print_asset_dump_usage(out);
    return kAssetDumpUsage;
  }
  const auto vfs = open_installation(*o->root);
  if (o->world) return dump_world(out, *vfs, *o->route, *o->world);
  const renderer::SearchContext context{o->route, o->trainset};
  if (o->sd) return dump_shape_description(out, *vfs, context, *o->sd);

  const std::string requested = generic_text(*o->asset);
  const auto result = renderer::content_search_paths(*vfs, *o->kind, requested, context);
  out << "requested: " << requested << '\n';
  out << "kind: " << asset_kind_name(static_cast<uint32_t>(*o->kind)) << '\n';
  // Printed before the not-found return, so that a failed search still shows the paths it tried.
  print_resolution(out, "asset", result);
  if (!result.found) return kAssetDumpNotFound;
  // Only a shape has its contents dumped; for the other kinds the resolved path is the whole
  // report.
  if (*o->kind == renderer::ContentKind::shape) return dump_shape(out, *vfs, *result.found);
  return kAssetDumpOk;
}

}  // namespace tarvelo::tools
