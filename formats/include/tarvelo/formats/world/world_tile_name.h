#pragma once
// World tile file names: w+XXXXXX-ZZZZZZ.w names the 2048 m tile (x, z).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {

struct WorldTileCoords {
  int32_t x = 0;
  int32_t z = 0;
  bool operator==(const WorldTileCoords&) const = default;
};

// The tile named by a file name or path (directories and the extension are ignored).
std::optional<WorldTileCoords> parse_world_tile_name(std::string_view text);

// "w%+07d%+07d.w": the world file name of a tile. Tiles beyond +-999999 give a longer name,
// which parse_world_tile_name refuses.
std::string world_tile_file_name(int32_t tile_x, int32_t tile_z);

}  // namespace tarvelo::formats
