#pragma once
// Ground heights from one terrain tile's sample grid: which tile holds a point, whether a tile
// can be sampled at all, and the bilinear height inside it.

#include <cstdint>
#include <optional>

namespace tarvelo::formats {
struct TerrainTile;
}

namespace tarvelo::viewer {

// The tile of a world coordinate (tiles are centred on multiples of 2048 m, a point on a border
// belongs to the next one); none when it is no number or the tile does not fit 32 bits.
std::optional<std::int32_t> terrain_tile_index(double world);

// A tile without an error, with at least 2 samples a side, a finite spacing above 0 and all of
// its n x n samples; any other grid divides by 0 or reads past the samples.
bool usable_terrain_tile(const formats::TerrainTile& tile);

// The bilinear height of a usable tile at a point given from the tile's centre; a point off the
// grid takes the height of the nearest edge.
float terrain_tile_height(const formats::TerrainTile& tile, double x, double z);

}  // namespace tarvelo::viewer
