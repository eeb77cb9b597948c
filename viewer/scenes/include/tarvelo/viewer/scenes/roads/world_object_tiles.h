#pragma once
// World objects found by (tile x, tile z, UiD) in their world tiles, each tile read once in a
// task of its own; the caller polls without waiting.

#include <compare>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <utility>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/world_tile.h"

namespace tarvelo::viewer {

struct WorldObjectKey {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  uint32_t uid = 0;
  auto operator<=>(const WorldObjectKey&) const = default;
};

class WorldObjectTiles {
 public:
  WorldObjectTiles(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder);
  // Waits for every tile still being read.
  ~WorldObjectTiles();
  WorldObjectTiles(const WorldObjectTiles&) = delete;
  WorldObjectTiles& operator=(const WorldObjectTiles&) = delete;

  // The first object of the key's tile with that UiD and kind; null while the tile is being
  // read (its read starts on the first ask) and when the tile, missing or broken, lacks it.
  const formats::WorldObjectPlacement* find(const WorldObjectKey& key, formats::WorldObjectKind kind);
  // Tile reads started so far.
  uint64_t reads_started() const { return reads_; }

 private:
  using Tile = std::pair<int32_t, int32_t>;
  std::shared_ptr<const core::Vfs> vfs_;
  core::VirtualPath route_folder_;
  std::map<Tile, std::future<formats::WorldTile>> pending_;
  std::map<Tile, formats::WorldTile> tiles_;
  uint64_t reads_ = 0;
};

}  // namespace tarvelo::viewer
