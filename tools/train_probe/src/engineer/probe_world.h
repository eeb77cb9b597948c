#pragma once
// The route's world objects around the probe's origin, as the route scene hands them to the
// trains: what the engineer on foot walks on and bumps into.

#include <memory>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::tools::train_probe {

// The objects of the world tiles around the origin's tile, read at once; no model is loaded.
std::vector<viewer::RouteWorldObject> route_world_objects(std::shared_ptr<const core::Vfs> vfs,
                                                          const core::VirtualPath& route,
                                                          const formats::RoutePosition& origin);

}  // namespace tarvelo::tools::train_probe
