#pragma once
// Keeps the objects of the route's world tiles loaded in a square of tiles around the camera and
// loads the models they need, every file read on a background task; the owner polls once a frame.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/models/texture_resolution.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {

// One object of a world tile as the streamer keeps it.
struct LoadedObject {
  core::VirtualPath model_path;  // shape file, forest or transfer model path; empty for a car spawner
  formats::RoutePosition position;
  glm::mat4 transform{1.0f};  // the object's rotation and its position in the local frame
  int kind = 0;               // the world object kind
  int world_tile_x = 0;
  int world_tile_z = 0;
  int uid = 0;
  uint32_t collide_flags = 0;
  uint32_t static_flags = 0;
};

struct StreamerStatistics {
  uint64_t wanted_tiles = 0;
  uint64_t loaded_tiles = 0;     // wanted or not
  uint64_t loading_tiles = 0;    // wanted and still loading
  uint64_t failed_tiles = 0;     // wanted, and their files could not be read
  uint64_t model_requests = 0;   // queued or running
  uint64_t finished_models = 0;  // not yet taken
  uint64_t objects = 0;          // of the wanted loaded tiles
  // TrackObj and Dyntrack objects of the wanted loaded tiles, and those with a shape to draw.
  uint64_t track_objects = 0;
  uint64_t drawn_track_objects = 0;
};

class RouteStreamer {
 public:
  // A negative radius counts as 0. Tasks run on `tasks`, or on the background queue when null;
  // the queue must outlive the streamer.
  RouteStreamer(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route, formats::RoutePosition origin,
                int radius, AsyncTasks* tasks = nullptr);
  // Waits for every task that is still running.
  ~RouteStreamer();
  RouteStreamer(const RouteStreamer&) = delete;
  RouteStreamer& operator=(const RouteStreamer&) = delete;

  // Wants the square of tiles around the camera's tile and starts a task for each new one.
  void update(const formats::RoutePosition& camera);
  // Applies finished tiles, collects finished models, starts model tasks and drops far tiles.
  void poll();
  void set_origin(const formats::RoutePosition& origin);
  void set_max_model_tasks(uint64_t n);  // 0 counts as 1
  // For model tasks started from now on.
  void set_texture_variant(const TextureVariant& variant);
  std::vector<StreamedModelAsset> take_finished_models();
  // The tiles whose files could not be read since the last call, each time one is read; their
  // objects are missing.
  std::vector<formats::UnreadableWorldTile> take_unreadable_tiles();
  const std::vector<core::VirtualPath>& texture_folders() const;
  // The objects of the wanted loaded tiles, by tile (x, then z); valid until the next call.
  const std::vector<LoadedObject>& loaded_objects();
  // Rises by one each time the list of loaded_objects is rebuilt.
  uint64_t generation() const;
  StreamerStatistics statistics() const;

  struct TileEntry;
  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
