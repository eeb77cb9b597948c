/*
 * Collects the signals of a whole route by loading the files in its WORLD folder whose names end
 * in w, in either case. Tiles that fail are listed as unreadable and do not stop the rest.
 */
#include "tarvelo/formats/world/world_signals.h"

namespace tarvelo::formats {

WorldSignals load_world_signals(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  WorldSignals out;
  const auto world = route_folder.join("WORLD");
  if (!world) return out;
  for (const core::VfsListEntry& e : vfs.list(*world)) {
    const std::string_view file = e.path.file_name();
    if (e.is_directory || file.empty() || (file.back() != 'w' && file.back() != 'W')) continue;
    WorldTile tile = load_world_tile(vfs, e.path, kWorldSignal);
    if (!tile.error.empty()) {
      // A failing file whose name is not a tile name is passed over without a notice.
      if (auto failed = unreadable_world_tile(e.path, tile)) out.unreadable.push_back(std::move(*failed));
      continue;
    }
    for (WorldObjectPlacement& o : tile.objects)
      if (o.kind == kWorldSignal) out.signals.push_back(std::move(o));
  }
  return out;
}

}  // namespace tarvelo::formats
