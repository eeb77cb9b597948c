#pragma once
// World sound files (.ws): sound sources placed on a tile, each naming a sound definition.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct WorldSoundSource {
  int32_t uid = 0;
  std::string file_name;  // the sound definition, as written
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  double x = 0;  // metres within the tile
  double y = 0;
  double z = 0;
};

struct WorldSoundFile {
  int32_t tile_x = 0;  // from the file name; 0 whenever error is set
  int32_t tile_z = 0;
  std::vector<WorldSoundSource> sources;
  std::string error;
};

WorldSoundFile load_world_sound_file(const core::Vfs& vfs, const core::VirtualPath& path);
WorldSoundFile parse_world_sound_file(std::string_view bytes, std::string_view file_name);

}  // namespace tarvelo::formats
