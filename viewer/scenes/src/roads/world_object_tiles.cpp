/*
 * Finds world object placements by tile and uid, reading tile files on the background queue. The
 * first query for a tile starts its read and returns null, as do later ones until the task is
 * ready; then the tile moves from pending_ to tiles_ and is searched there. Callers therefore have
 * to ask again, and cannot tell a tile in the making from a missing object.
 */
#include "tarvelo/viewer/scenes/roads/world_object_tiles.h"

#include "tarvelo/formats/world/world_tile_name.h"
#include "tarvelo/renderer/device/async_tasks.h"

namespace tarvelo::viewer {

WorldObjectTiles::WorldObjectTiles(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder)
    : vfs_(std::move(vfs)), route_folder_(std::move(route_folder)) {}

WorldObjectTiles::~WorldObjectTiles() {
  for (auto& [tile, load] : pending_)
    if (load.valid()) load.wait();
}

const formats::WorldObjectPlacement* WorldObjectTiles::find(const WorldObjectKey& key,
                                                            formats::WorldObjectKind kind) {
  const Tile tile{key.tile_x, key.tile_z};
  auto loaded = tiles_.find(tile);
  if (loaded == tiles_.end()) {
    auto pending = pending_.find(tile);
    if (pending == pending_.end()) {
      const core::VirtualPath base = route_folder_.join("WORLD").value_or(route_folder_);
      const std::optional<core::VirtualPath> path =
          base.join(formats::world_tile_file_name(key.tile_x, key.tile_z));
      if (!path || path->above_root) return nullptr;
      ++reads_;
      // The task holds its own copies of the file system pointer and the path, so it uses nothing
      // of this object.
      pending_.emplace(tile, renderer::start_task<formats::WorldTile>(
                                 renderer::background_tasks(), [vfs = vfs_, file = *path] {
                                   return formats::load_world_tile(*vfs, file);
                                 }));
      return nullptr;
    }
    if (!renderer::task_ready(pending->second)) return nullptr;
    formats::WorldTile read;
    try {
      read = pending->second.get();
    } catch (...) {
      read.error = "the tile could not be read";  // kept, so it is not read again
    }
    loaded = tiles_.emplace(tile, std::move(read)).first;
    pending_.erase(pending);
  }
  // The pointer returned leads into the tile stored here, so it must not outlive this object.
  for (const formats::WorldObjectPlacement& object : loaded->second.objects)
    if (object.kind == kind && object.uid == key.uid) return &object;
  return nullptr;
}

}  // namespace tarvelo::viewer
