/*
 * Keeps the world tiles around the camera loaded and hands out their objects and models. update
 * marks the tiles within the radius as wanted and starts a task for those not held yet; poll
 * collects finished tasks, queues the models the tiles name and starts model loads up to a limit.
 * Both have to be called repeatedly, since no task result is applied outside poll. Tasks work on
 * copies captured at their start and return through futures, so the streamer's own state carries
 * no lock.
 */
#include "tarvelo/renderer/terrain/route_streamer.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/formats/world/world_tile_name.h"
#include "tarvelo/renderer/models/built_shape.h"
#include "tarvelo/renderer/models/content_search.h"
#include "tarvelo/renderer/terrain/world_placement.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace tarvelo::renderer {

namespace {

using TileKey = std::pair<int, int>;  // (x, z)

struct TileLoadResult {
  std::vector<LoadedObject> objects;
  std::string error;
  std::optional<formats::UnreadableWorldTile> unreadable;
  uint64_t track_objects = 0;  // TrackObj and Dyntrack
  uint64_t drawn_track_objects = 0;
};

// The model an object is drawn with; nothing when it has none.
std::optional<core::VirtualPath> model_path_of(const formats::WorldObjectPlacement& object,
                                               const core::VirtualPath& world_file,
                                               const ContentSearch& search, const SearchContext& context) {
  // An empty path and no path mean different things: load_tile keeps an object with an empty path
  // and leaves out one with none. Transfers and forests get a path derived from the world file and
  // their uid, without asking the search.
  switch (object.kind) {
    case formats::kWorldTransfer:
      return transfer_model_path(world_file, object.uid);
    case formats::kWorldForest:
      if (!object.forest_valid) return std::nullopt;
      return forest_model_path(world_file, object.uid);
    case formats::kWorldCarSpawner:
    case formats::kWorldDyntrack:  // no shape file: kept as objects without a model
    case formats::kWorldPlatform:
      return core::VirtualPath{};
    default: {
      const ContentSearchResult found =
          search.content_search_paths(ContentKind::shape, object.file_name.generic_string(), context);
      return found.found;
    }
  }
}

// The body of a tile task: reads only its arguments.
TileLoadResult load_tile(const std::shared_ptr<const core::Vfs>& vfs, const ContentSearch& search,
                         const std::string& route_name, const core::VirtualPath& world_file) {
  TileLoadResult result;
  const formats::WorldTile tile = formats::load_world_tile(*vfs, world_file);
  if (!tile.error.empty()) {
    result.error = tile.error;
    result.unreadable = formats::unreadable_world_tile(world_file, tile);
    return result;
  }
  SearchContext context;
  context.route = route_name;
  for (const formats::WorldObjectPlacement& object : tile.objects) {
    std::optional<core::VirtualPath> model = model_path_of(object, world_file, search, context);
    // Counted before objects without a model are skipped, so a TrackObj whose shape was not found
    // still shows as a gap between the two counts. A Dyntrack has an empty path and raises only
    // the first count.
    if (object.kind == formats::kWorldTrackObj || object.kind == formats::kWorldDyntrack) {
      ++result.track_objects;
      if (model && !model->key.empty()) ++result.drawn_track_objects;
    }
    if (!model) continue;
    LoadedObject o;
    o.model_path = std::move(*model);
    // The position carries the object's own tile, while world_tile_x and world_tile_z below name
    // the tile of the file it came from; nothing here makes the two agree.
    o.position = {object.tile_x, object.tile_z, object.x, object.y, object.z};
    o.transform = world_item_transform(object, o.position);
    o.transform[3] = {0, 0, 0, 1};  // set when the result is applied
    o.kind = object.kind;
    o.world_tile_x = tile.tile_x;
    o.world_tile_z = tile.tile_z;
    o.uid = static_cast<int>(object.uid);
    o.collide_flags = object.collide_flags;
    o.static_flags = object.static_flags;
    result.objects.push_back(std::move(o));
  }
  return result;
}

// The vectors are checked besides the error texts, because a shape that parsed but holds nothing
// to draw can arrive with both texts empty.
bool has_geometry(const StreamedModelAsset& asset) {
  return asset.error.empty() && asset.shape.error.empty() && !asset.shape.vertices.empty() &&
         !asset.shape.indices.empty() && !asset.shape.draws.empty();
}

// Only the translation depends on the origin. It is set when poll applies the tile, not in the
// task, so a tile whose load began before set_origin still lands relative to the current origin.
void place(LoadedObject& object, const formats::RoutePosition& origin) {
  object.transform[3] = glm::vec4(local_position(object.position, origin), 1.0f);
}

}  // namespace

// An entry is created by update with its task running and becomes loaded in apply_tiles. A failed
// tile is loaded too, with no objects, so it is not read again while its entry lives. wanted is
// rewritten by each update.
struct RouteStreamer::TileEntry {
  bool wanted = false;
  bool loaded = false;
  bool failed = false;  // loaded, but its file could not be read
  uint64_t track_objects = 0;
  uint64_t drawn_track_objects = 0;
  std::future<TileLoadResult> future;
  std::vector<LoadedObject> objects;
};

class RouteStreamer::Impl {
 public:
  // Has to stay declared before search, which the constructor builds from this member after the
  // argument has been moved from.
  std::shared_ptr<const core::Vfs> vfs;
  ContentSearch search;
  core::VirtualPath route;
  std::string route_name;
  std::vector<core::VirtualPath> texture_folders;
  TextureVariant variant;  // night 0, season 1, weather 0
  formats::RoutePosition origin;
  int radius = 0;
  std::map<TileKey, core::VirtualPath> available;
  std::map<TileKey, TileEntry> tiles;
  std::map<std::string, std::future<StreamedModelAsset>> running;
  // A key enters here together with its path in queue and stays through running and after the
  // load, so a model named by many objects is loaded once. Only prune_queue removes keys, and only
  // for loads that have not started.
  std::set<std::string> requested;
  std::deque<core::VirtualPath> queue;
  std::vector<StreamedModelAsset> finished;
  std::vector<formats::UnreadableWorldTile> unreadable;
  uint64_t max_model_tasks = 4;
  std::vector<TileKey> wanted;
  bool tile_set_changed = false;
  std::vector<LoadedObject> objects;
  std::vector<TileKey> cached_tiles;
  bool objects_dirty = true;
  uint64_t generation = 0;
  AsyncTasks* tasks = nullptr;

  Impl(std::shared_ptr<const core::Vfs> v, core::VirtualPath r, formats::RoutePosition o, int rad,
       AsyncTasks* t)
      : vfs(std::move(v)),
        search(vfs),
        route(std::move(r)),
        origin(o),
        radius(std::max(rad, 0)),
        tasks(t ? t : &background_tasks()) {
    route_name = std::string(route.file_name());
    if (auto textures = route.join("TEXTURES")) texture_folders.push_back(std::move(*textures));
    const std::optional<core::VirtualPath> world = route.join("WORLD");
    // Without a file system or a WORLD path, available stays empty and update never starts a task.
    if (!world || !vfs) return;
    for (const core::VfsListEntry& entry : vfs->list(*world)) {
      if (entry.is_directory) continue;
      const std::string name(entry.path.file_name());
      const std::string stem = name.substr(0, name.rfind('.'));
      // Files whose names do not parse as a tile are passed over. If two files name the same tile,
      // the one listed first stays.
      if (const auto tile = formats::parse_world_tile_name(stem))
        available.try_emplace({tile->x, tile->z}, entry.path);
    }
  }

  ~Impl() {
    // Waits for tile and model tasks that were started, so none of them outlives the streamer.
    // Paths still in queue are simply dropped.
    for (auto& [key, entry] : tiles)
      if (entry.future.valid()) entry.future.wait();
    for (auto& [key, future] : running)
      if (future.valid()) future.wait();
  }

  void start_tile(TileEntry& entry, const core::VirtualPath& world_file) {
    entry.future =
        start_task<TileLoadResult>(*tasks, [vfs = vfs, search = search, name = route_name, world_file] {
          return load_tile(vfs, search, name, world_file);
        });
  }

  void apply_tiles() {
    for (auto& [key, entry] : tiles) {
      if (!task_ready(entry.future)) continue;
      TileLoadResult result = take_task_result(entry.future);
      entry.loaded = true;
      if (!result.error.empty()) {
        entry.failed = true;
        if (result.unreadable) unreadable.push_back(std::move(*result.unreadable));
        continue;
      }
      entry.objects = std::move(result.objects);
      entry.track_objects = result.track_objects;
      entry.drawn_track_objects = result.drawn_track_objects;
      for (LoadedObject& o : entry.objects) place(o, origin);
      objects_dirty = true;
      for (const LoadedObject& o : entry.objects) {
        // An empty key marks an object without a model. The failed insert filters out models
        // already queued, running or loaded.
        if (o.model_path.key.empty() || !requested.insert(o.model_path.key).second) continue;
        queue.push_back(o.model_path);
      }
    }
  }

  void apply_models() {
    for (auto it = running.begin(); it != running.end();) {
      if (!task_ready(it->second)) {
        ++it;
        continue;
      }
      StreamedModelAsset asset = take_task_result(it->second);
      // An asset without geometry is discarded here, but its key stays in requested, so later
      // tiles naming it do not load it again.
      if (has_geometry(asset)) finished.push_back(std::move(asset));
      it = running.erase(it);
    }
  }

  void prune_queue() {
    // Needed only after the wanted set changed. Queued paths that no wanted and loaded tile names
    // are dropped, and their keys leave requested; otherwise a tile coming back later could not
    // queue them again.
    if (!tile_set_changed) return;
    tile_set_changed = false;
    if (queue.empty()) return;
    std::unordered_set<std::string> keep;
    for (const auto& [key, entry] : tiles)
      if (entry.wanted && entry.loaded)
        for (const LoadedObject& o : entry.objects) keep.insert(o.model_path.key);
    std::deque<core::VirtualPath> kept;
    for (core::VirtualPath& path : queue) {
      if (keep.count(path.key))
        kept.push_back(std::move(path));
      else
        requested.erase(path.key);
    }
    queue = std::move(kept);
  }

  void start_model_tasks() {
    while (running.size() < max_model_tasks && !queue.empty()) {
      core::VirtualPath path = std::move(queue.front());
      queue.pop_front();
      // Copied first, because path is moved into the task below. The key cannot be in running
      // already, since requested admits it once.
      const std::string key = path.key;
      running[key] = start_task<StreamedModelAsset>(
          *tasks, [vfs = vfs, path = std::move(path), folders = texture_folders, variant = variant] {
            return load_streamed_model_asset(*vfs, path, folders, nullptr, variant);
          });
    }
  }

  void drop_tiles() {
    for (auto it = tiles.begin(); it != tiles.end();) {
      // An unwanted tile that is still loading stays until its result has been applied. If it is
      // wanted again before that, update finds the entry and starts no second task.
      if (!it->second.wanted && it->second.loaded && !it->second.future.valid())
        it = tiles.erase(it);
      else
        ++it;
    }
  }
};

RouteStreamer::RouteStreamer(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
                             formats::RoutePosition origin, int radius, AsyncTasks* tasks)
    : impl_(std::make_unique<Impl>(std::move(vfs), std::move(route), origin, radius, tasks)) {}

RouteStreamer::~RouteStreamer() = default;

void RouteStreamer::update(const formats::RoutePosition& camera) {
  Impl& s = *impl_;
  // The flags are rebuilt from nothing on each call. With radius 1 up to nine tiles are wanted;
  // moving one tile east drops the column behind and adds the one ahead, while the six shared
  // tiles keep their entries.
  for (auto& [key, entry] : s.tiles) entry.wanted = false;
  std::vector<TileKey> wanted;
  for (int dz = -s.radius; dz <= s.radius; ++dz)
    for (int dx = -s.radius; dx <= s.radius; ++dx) {
      // Tiles beyond the 32-bit range are never available.
      const int64_t x = int64_t(camera.tile_x) + dx, z = int64_t(camera.tile_z) + dz;
      if (x != int32_t(x) || z != int32_t(z)) continue;
      const TileKey key{int(x), int(z)};
      const auto file = s.available.find(key);
      if (file == s.available.end()) continue;
      auto [entry, created] = s.tiles.try_emplace(key);
      entry->second.wanted = true;
      wanted.push_back(key);
      if (created) s.start_tile(entry->second, file->second);
    }
  // Both lists are filled in the same dz, dx order, so they compare equal while the camera stays
  // within one tile.
  if (wanted != s.wanted) {
    s.wanted = std::move(wanted);
    s.tile_set_changed = true;
  }
}

// The order matters: new tiles queue their models before pruning, pruning comes before starting so
// that no task is spent on a model no longer needed, and finished models free their places before
// new loads start.
void RouteStreamer::poll() {
  impl_->apply_tiles();
  impl_->apply_models();
  impl_->prune_queue();
  impl_->start_model_tasks();
  impl_->drop_tiles();
}

void RouteStreamer::set_origin(const formats::RoutePosition& origin) {
  impl_->origin = origin;
  for (auto& [key, entry] : impl_->tiles)
    for (LoadedObject& o : entry.objects) place(o, origin);
  impl_->objects_dirty = true;
}

// At least one, since a limit of zero would leave the queue waiting for good.
void RouteStreamer::set_max_model_tasks(uint64_t n) { impl_->max_model_tasks = std::max<uint64_t>(n, 1); }

// Reaches only loads started from now on: each task copies the variant at its start, and models
// already running or finished are not requested again.
void RouteStreamer::set_texture_variant(const TextureVariant& variant) { impl_->variant = variant; }

std::vector<StreamedModelAsset> RouteStreamer::take_finished_models() {
  std::vector<StreamedModelAsset> out = std::move(impl_->finished);
  impl_->finished.clear();
  return out;
}

std::vector<formats::UnreadableWorldTile> RouteStreamer::take_unreadable_tiles() {
  return std::exchange(impl_->unreadable, {});
}

const std::vector<core::VirtualPath>& RouteStreamer::texture_folders() const {
  return impl_->texture_folders;
}

const std::vector<LoadedObject>& RouteStreamer::loaded_objects() {
  Impl& s = *impl_;
  std::vector<TileKey> tiles;
  for (const auto& [key, entry] : s.tiles)
    if (entry.wanted && entry.loaded) tiles.push_back(key);
  // The tile list alone is not enough, because set_origin changes the transforms of the same
  // tiles. The returned reference points at the cache, whose contents are replaced at the next
  // rebuild; generation rises by one with each rebuild.
  if (!s.objects_dirty && tiles == s.cached_tiles) return s.objects;
  s.objects.clear();
  for (const TileKey& key : tiles) {
    const std::vector<LoadedObject>& objects = s.tiles[key].objects;
    s.objects.insert(s.objects.end(), objects.begin(), objects.end());
  }
  s.cached_tiles = std::move(tiles);
  s.objects_dirty = false;
  ++s.generation;
  return s.objects;
}

uint64_t RouteStreamer::generation() const { return impl_->generation; }

StreamerStatistics RouteStreamer::statistics() const {
  StreamerStatistics st;
  // loaded_tiles also counts failed tiles and, between update and poll, tiles no longer wanted.
  // The object and track totals cover wanted tiles only.
  for (const auto& [key, entry] : impl_->tiles) {
    if (entry.wanted) ++st.wanted_tiles;
    if (entry.loaded) ++st.loaded_tiles;
    if (entry.wanted && !entry.loaded) ++st.loading_tiles;
    if (entry.wanted && entry.failed) ++st.failed_tiles;
    if (entry.wanted && entry.loaded) {
      st.objects += entry.objects.size();
      st.track_objects += entry.track_objects;
      st.drawn_track_objects += entry.drawn_track_objects;
    }
  }
  st.model_requests = impl_->queue.size() + impl_->running.size();
  st.finished_models = impl_->finished.size();
  return st;
}

}  // namespace tarvelo::renderer
