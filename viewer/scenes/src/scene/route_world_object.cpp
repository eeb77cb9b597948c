// The route's loaded objects as the trains meet them.
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"

#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace tarvelo::viewer {

RouteWorldObject route_world_object(const renderer::LoadedObject& object) {
  RouteWorldObject entry;
  entry.shape = object.model_path;
  entry.kind = static_cast<std::uint8_t>(object.kind);
  // A collide object says with its collide flags how it is hit; the others with their static flags.
  entry.flags = object.kind == formats::kWorldCollideObject ? object.collide_flags : object.static_flags;
  entry.transform = object.transform;
  return entry;
}

}  // namespace tarvelo::viewer
