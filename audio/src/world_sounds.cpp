// World sound tiles around the listener, with one cache of scripts and clips for all of them.
#include "tarvelo/audio/world_sounds.h"

#include "tarvelo/audio/clip_cache.h"
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/audio/sound_source.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/sound/sound_script.h"
#include "tarvelo/formats/world/world_sound_file.h"
#include "tarvelo/formats/world/world_tile_name.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>

namespace tarvelo::audio {

namespace {

// Tiles are centred on their coordinates: local x and z run from -1024 up to 1024.
constexpr double kTileSize = 2048;
// The factor is odd, so multiplying modulo 2^32 gives different uids different results.
constexpr uint32_t kGoldenRatio = 2654435761u;

using Tile = std::pair<int32_t, int32_t>;

// The position is relative to the current origin, not to the source's own tile, so set_origin has
// to shift it.
struct WorldSource {
  uint32_t uid = 0;
  std::array<float, 3> position{};
  std::unique_ptr<SoundSource> source;
};

// A null script records a lookup that failed, so the failure is cached like a success.
struct LoadedScript {
  std::shared_ptr<const formats::SoundScript> script;
  core::VirtualPath path;
};

}  // namespace

struct WorldSounds::Impl {
  std::shared_ptr<const core::Vfs> vfs;
  core::VirtualPath route;
  formats::RoutePosition origin;
  int32_t radius = 1;
  // Filled once by the constructor; a tile without a file here has no sounds.
  std::map<Tile, core::VirtualPath> files;
  // A key here means loading was attempted. Its list may be empty, because the tile has no file,
  // the file had an error or no entry was usable.
  std::map<Tile, std::vector<WorldSource>> tiles;
  // Keyed by the lower-case name. References to elements survive later insertions, which
  // load_sound_script relies on when it returns one.
  std::unordered_map<std::string, LoadedScript> scripts;
  ClipCache clip_cache;
  // Sounds already reported as missing, so each is printed once.
  std::set<std::string> missing;

  // Members are initialised in declaration order, so vfs takes its copy before v is moved into
  // clip_cache. Declaring clip_cache first would leave vfs null.
  Impl(std::shared_ptr<const core::Vfs> v) : vfs(v), clip_cache(std::move(v)) {}

  void load_tile(const Tile& tile);
  const LoadedScript& load_sound_script(const std::string& name);
  std::shared_ptr<const AudioClip> load_clip(const core::VirtualPath& script, const std::string& name);
};

// Only indexes the tile files by coordinates; their contents are read when update brings a tile
// into range. Without a WORLD directory the index stays empty and every tile loads as silent.
WorldSounds::WorldSounds(std::shared_ptr<const core::Vfs> vfs, const core::VirtualPath& route,
                         const formats::RoutePosition& origin, int32_t radius)
    : impl_(std::make_unique<Impl>(std::move(vfs))) {
  Impl& s = *impl_;
  s.route = route;
  s.origin = origin;
  s.radius = radius;
  const std::optional<core::VirtualPath> world = route.join("WORLD");
  if (!world) return;
  for (const core::VfsListEntry& entry : s.vfs->list(*world)) {
    if (entry.is_directory || !entry.path.key.ends_with(".ws")) continue;
    if (const auto tile = formats::parse_world_tile_name(entry.path.text))
      s.files.emplace(Tile{tile->x, tile->z}, entry.path);  // the first file of a tile wins
  }
}

WorldSounds::~WorldSounds() = default;

// Looks in the route's SOUND directory before the common one and caches the outcome under the
// lower-case name, so later requests neither search nor print again.
const LoadedScript& WorldSounds::Impl::load_sound_script(const std::string& name) {
  const std::string key = core::to_lower_utf8(name);
  if (auto found = scripts.find(key); found != scripts.end()) return found->second;
  std::vector<core::VirtualPath> candidates;
  if (auto sound = route.join("SOUND"))
    if (auto path = sound->join(name)) candidates.push_back(*path);
  if (auto sound = core::VirtualPath::parse("SOUND"))
    if (auto path = sound->join(name)) candidates.push_back(*path);
  LoadedScript result;
  for (const core::VirtualPath& candidate : candidates) {
    if (!vfs->exists(candidate)) continue;
    auto script = std::make_shared<formats::SoundScript>(formats::load_sound_script(*vfs, candidate));
    if (!script->error.empty())
      std::cout << "sound script '" << candidate.text << "': " << script->error << '\n';
    else
      result = {std::move(script), candidate};
    // The first file that exists settles the search: a route script with an error is not replaced
    // by the common one.
    break;
  }
  if (!result.script) std::cout << "sound script '" << name << "' not found\n";
  return scripts.emplace(key, std::move(result)).first->second;
}

std::shared_ptr<const AudioClip> WorldSounds::Impl::load_clip(const core::VirtualPath& script,
                                                              const std::string& name) {
  if (const auto path = resolve_sound_file(*vfs, script, name)) return clip_cache.get(*path);
  // The key holds the script's directory, not the script itself, so two scripts in one directory
  // that lack the same sound cause one message.
  if (missing.insert(core::to_lower_utf8(script.parent().text + "/" + name)).second)
    std::cout << "sound '" << name << "' of '" << script.text << "' not found\n";
  return nullptr;
}

void WorldSounds::Impl::load_tile(const Tile& tile) {
  // Creating the entry before anything can fail marks the tile as loaded. Otherwise update would
  // retry a missing or broken file on every call.
  std::vector<WorldSource>& sources = tiles[tile];
  const auto file = files.find(tile);
  if (file == files.end()) return;
  const formats::WorldSoundFile ws = formats::load_world_sound_file(*vfs, file->second);
  if (!ws.error.empty()) {
    std::cout << "world sounds '" << file->second.text << "': " << ws.error << '\n';
    return;
  }
  for (const formats::WorldSoundSource& entry : ws.sources) {
    const LoadedScript& loaded = load_sound_script(entry.file_name);
    const formats::SoundGroup* group = loaded.script ? loaded.script->pick_group(0) : nullptr;
    // An entry whose script failed to load or offers no group is left out, and the rest of the
    // tile still loads.
    if (!group) continue;
    WorldSource source;
    source.uid = uint32_t(entry.uid);
    // Whole tiles are subtracted first and the sum is done in double before narrowing to float.
    // With the origin at tile 10, x 100 and an entry at tile 11, x 50, the result is 2048 + 50 -
    // 100 = 1998.
    source.position = {float((entry.tile_x - origin.tile_x) * kTileSize + entry.x - origin.x),
                       float(entry.y - origin.y),
                       float((entry.tile_z - origin.tile_z) * kTileSize + entry.z - origin.z)};
    const core::VirtualPath script_path = loaded.path;
    // The callback keeps a raw pointer to this Impl, so the source must not outlive it; tiles,
    // which owns the sources, is a member of the same Impl.
    source.source = std::make_unique<SoundSource>(
        loaded.script, group, 0,
        [this, script_path](const std::string& name) { return load_clip(script_path, name); },
        uint32_t(source.uid * kGoldenRatio));
    sources.push_back(std::move(source));
  }
}

// Drops the tiles that left the range, loads those that entered it, then updates every remaining
// source, so a new tile is heard in the same call. The listener must be given relative to the
// current origin.
void WorldSounds::update(float dt, const std::array<float, 3>& listener, uint8_t camera, VoiceSink& sink,
                         float volume) {
  Impl& s = *impl_;
  // Adding 0.5 before floor picks the tile whose centre is nearest. With origin x 1000 and
  // listener x 100, 1100 / 2048 + 0.5 is about 1.04, so the listener is one tile beyond the
  // origin's.
  const int32_t tx =
      int32_t(std::floor((double(listener[0]) + s.origin.x) / kTileSize + 0.5)) + s.origin.tile_x;
  const int32_t tz =
      int32_t(std::floor((double(listener[2]) + s.origin.z) / kTileSize + 0.5)) + s.origin.tile_z;
  for (auto at = s.tiles.begin(); at != s.tiles.end();) {
    if (std::abs(at->first.first - tx) > s.radius || std::abs(at->first.second - tz) > s.radius) {
      // Voices must be stopped while their source still exists; after the erase nothing here could
      // reach them.
      for (WorldSource& source : at->second) source.source->stop_all(sink);
      at = s.tiles.erase(at);
    } else {
      ++at;
    }
  }
  // Covers a square of 2 * radius + 1 tiles a side, nine tiles for radius 1. It matches the range
  // test above, so a tile loaded here is not dropped until the listener changes tile.
  for (int32_t dz = -s.radius; dz <= s.radius; ++dz)
    for (int32_t dx = -s.radius; dx <= s.radius; ++dx)
      if (!s.tiles.count({tx + dx, tz + dz})) s.load_tile({tx + dx, tz + dz});
  for (auto& [tile, sources] : s.tiles)
    for (WorldSource& source : sources) {
      SoundInputs inputs;
      const double ex = double(source.position[0]) - listener[0];
      const double ey = double(source.position[1]) - listener[1];
      const double ez = double(source.position[2]) - listener[2];
      inputs.values[1] = float(std::sqrt(ex * ex + ey * ey + ez * ez));
      inputs.camera = camera;
      inputs.position = source.position;
      inputs.volume = volume;
      inputs.attenuate = true;
      source.source->update(dt, inputs, sink);
    }
}

// Moves the sources by the opposite of the origin's shift, so they stay put in the world. If the
// origin goes from tile 10 to tile 11 at the same x, dx is 2048 and a source at 2100 ends up at
// 52. Tile keys are absolute and need no change.
void WorldSounds::set_origin(const formats::RoutePosition& origin) {
  Impl& s = *impl_;
  const formats::RoutePosition& old = s.origin;
  const float dx = float((origin.tile_x - old.tile_x) * kTileSize + origin.x - old.x);
  const float dy = float(origin.y - old.y);
  const float dz = float((origin.tile_z - old.tile_z) * kTileSize + origin.z - old.z);
  for (auto& [tile, sources] : s.tiles)
    for (WorldSource& source : sources) {
      source.position[0] -= dx;
      source.position[1] -= dy;
      source.position[2] -= dz;
    }
  // The old origin is a reference to this member, so it can be overwritten only after the shifts
  // are computed.
  s.origin = origin;
}

// Silences the sources but keeps their tiles loaded, so a later update goes on with the same
// sources.
void WorldSounds::stop_all(VoiceSink& sink) {
  for (auto& [tile, sources] : impl_->tiles)
    for (WorldSource& source : sources) source.source->stop_all(sink);
}

WorldSoundStatistics WorldSounds::statistics() const {
  WorldSoundStatistics st;
  st.tiles = impl_->tiles.size();
  for (const auto& [tile, sources] : impl_->tiles)
    for (const WorldSource& source : sources) {
      ++st.sources;
      st.active += source.source->is_active() ? 1 : 0;
      st.voices += source.source->voice_entries();
    }
  // Counts names looked up, including those whose script was missing or had an error.
  st.scripts = impl_->scripts.size();
  st.clips = impl_->clip_cache.size();
  return st;
}

std::string WorldSounds::panel_line() const {
  const WorldSoundStatistics st = statistics();
  char line[160];
  std::snprintf(
      line, sizeof line, "World sounds: %zu sources (%zu active, %zu voices), %zu scripts, %zu clips",
      size_t(st.sources), size_t(st.active), size_t(st.voices), size_t(st.scripts), size_t(st.clips));
  return line;
}

std::vector<std::array<float, 3>> WorldSounds::source_positions() const {
  std::vector<std::array<float, 3>> positions;
  for (const auto& [tile, sources] : impl_->tiles)
    for (const WorldSource& source : sources) positions.push_back(source.position);
  return positions;
}

// Includes tiles that were loaded but hold no sources, ordered by x and then z.
std::vector<std::array<int32_t, 2>> WorldSounds::loaded_tiles() const {
  std::vector<std::array<int32_t, 2>> out;
  for (const auto& [tile, sources] : impl_->tiles) out.push_back({tile.first, tile.second});
  return out;
}

}  // namespace tarvelo::audio
