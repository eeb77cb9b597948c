#pragma once
// Terrain tiles: the binary terrain file (.t) of a 2048 m tile and its 16-bit height buffer.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct TerrainShader {
  std::string name;
  std::vector<std::string> textures;
};

// One patch, the fourteen words as stored.
struct TerrainPatch {
  uint32_t flags = 0;
  std::array<float, 5> values{};
  uint32_t shader_index = 0;
  // u = uv[0] + column * uv[2] + row * uv[3], v = uv[1] + column * uv[4] + row * uv[5].
  std::array<float, 7> uv{};
};

struct TerrainTile {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  uint32_t sample_count = 0;
  float sample_floor = 0;
  float sample_scale = 0;  // height = sample_floor + sample_scale * sample
  float sample_size = 0;
  std::vector<uint16_t> heights;  // row * sample_count + column
  std::vector<TerrainShader> shaders;
  uint32_t patch_grid = 0;
  std::vector<TerrainPatch> patches;  // row * patch_grid + column
  std::optional<std::array<float, 4>> water_levels;
  std::string error;
};

// Stem of a tile's terrain files: its quadtree cell as "-" and eight hex digits.
std::string terrain_tile_name(int32_t tile_x, int32_t tile_z);

// Reads a terrain file's bytes into the tile, without heights: the sample grid (checked),
// shaders, patches and water levels, or the error of the file itself. height_buffer receives the
// height buffer's file name (the default, or the one the file names).
TerrainTile parse_terrain_file(std::string_view bytes, int32_t tile_x, int32_t tile_z,
                               std::string& height_buffer);

// Reads a file of the terrain folder by name, giving nothing when it is missing or not allowed.
using TerrainFileReader = std::function<std::optional<std::string>(const std::string& name)>;

// The whole tile with files taken from the reader. Always returns the tile with what was read.
TerrainTile load_terrain_tile(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z);

// The tile from a terrain folder of the content file system. Names that climb above the root
// (a height buffer named "../../x") are treated as missing files.
TerrainTile load_terrain_tile(const core::Vfs& vfs, const core::VirtualPath& terrain_folder, int32_t tile_x,
                              int32_t tile_z);
TerrainTile read_terrain_tile(const core::Vfs& vfs, const core::VirtualPath& terrain_folder, int tile_x,
                              int tile_z);

// The same steps and errors as load_terrain_tile, but the height buffer is handed over as read
// (at least sample_count² little-endian samples, row by row) and tile.heights stays empty: for a
// reader that converts the samples into a form of its own and needs no copy of them.
TerrainTile load_terrain_tile_bytes(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z,
                                    std::string& height_bytes);
TerrainTile read_terrain_tile_bytes(const core::Vfs& vfs, const core::VirtualPath& terrain_folder,
                                    int32_t tile_x, int32_t tile_z, std::string& height_bytes);

// What a neighbour's mesh needs of a tile: its north row and west column of samples, with the
// error the whole read would give. Reading them converts no other samples.
struct TerrainTileEdges {
  uint32_t sample_count = 0;
  float sample_floor = 0;
  float sample_scale = 0;
  std::vector<uint16_t> north;  // row 0, west to east
  std::vector<uint16_t> west;   // column 0, north to south
  std::string error;
};

// The edges of a tile already read (its error, or one when it lacks heights).
TerrainTileEdges terrain_tile_edges(const TerrainTile& tile);
TerrainTileEdges load_terrain_tile_edges(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z);
TerrainTileEdges read_terrain_tile_edges(const core::Vfs& vfs, const core::VirtualPath& terrain_folder,
                                         int32_t tile_x, int32_t tile_z);

}  // namespace tarvelo::formats
