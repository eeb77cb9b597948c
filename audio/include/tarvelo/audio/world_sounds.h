#pragma once
// The route's fixed sound sources from its world sound files, loaded in a block of tiles around
// the listener and run every frame with the listener's distance.

#include "tarvelo/audio/voice_sink.h"
#include "tarvelo/formats/route/route_position.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::audio {

struct WorldSoundStatistics {
  uint64_t tiles = 0;
  uint64_t sources = 0;
  uint64_t active = 0;
  uint64_t voices = 0;
  uint64_t scripts = 0;
  uint64_t clips = 0;
};

class WorldSounds {
 public:
  // `radius`: tiles kept on each side of the listener's tile. Problems are written to `log`.
  WorldSounds(std::shared_ptr<const core::Vfs> vfs, const core::VirtualPath& route,
              const formats::RoutePosition& origin, int32_t radius);
  ~WorldSounds();
  WorldSounds(const WorldSounds&) = delete;
  WorldSounds& operator=(const WorldSounds&) = delete;

  // The listener in the local frame; camera as sound sources take it.
  void update(float dt, const std::array<float, 3>& listener, uint8_t camera, VoiceSink& sink, float volume);
  void set_origin(const formats::RoutePosition& origin);
  void stop_all(VoiceSink& sink);
  WorldSoundStatistics statistics() const;
  // "World sounds: %zu sources (%zu active, %zu voices), %zu scripts, %zu clips"
  std::string panel_line() const;
  // Local positions of the loaded sources, tile by tile, for tests and the panel.
  std::vector<std::array<float, 3>> source_positions() const;
  std::vector<std::array<int32_t, 2>> loaded_tiles() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::audio
