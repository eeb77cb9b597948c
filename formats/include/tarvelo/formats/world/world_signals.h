#pragma once
// The signal objects of a route's world files, for the programs that run signals without drawing
// the world, with the tiles whose signals are lost because they cannot be read.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"

#include <vector>

namespace tarvelo::formats {

struct WorldSignals {
  std::vector<WorldObjectPlacement> signals;
  std::vector<UnreadableWorldTile> unreadable;
};

// Every file of the route's WORLD folder whose name ends in w.
WorldSignals load_world_signals(const core::Vfs& vfs, const core::VirtualPath& route_folder);

}  // namespace tarvelo::formats
