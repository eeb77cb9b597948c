#pragma once
// A small route for the forest and transfer tests: the terrain tiles of tests/data/terrain under
// ROUTES/R/TILES (written by tools/make_built_shape_fixtures.py) and world files written by hand.
//   tile (0, 0): 16 × 16 samples 128 m apart, sample (row, column) at 100 + 2 ((7 row + 13 column) mod 17);
//   tile (1, 0): the same grid, flat at 50 m;
//   tile (0, 1): 8 × 8 samples 256 m apart, flat at 20 m.

#include "content_folder.h"

#include <tarvelo/formats/world/terrain_tile.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvelo::renderer::testing {

inline float bumpy_sample(int row, int column) { return 100.0f + 2.0f * float((7 * row + 13 * column) % 17); }

inline void add_terrain(const ContentFolder& folder,
                        std::vector<std::pair<int, int>> tiles = {{0, 0}, {1, 0}, {0, 1}}) {
  for (const auto& [x, z] : tiles) {
    const std::string name = formats::terrain_tile_name(x, z);
    folder.copy_fixture("terrain/" + name + ".t", "ROUTES/R/TILES/" + name + ".t");
    folder.copy_fixture("terrain/" + name + "_y.raw", "ROUTES/R/TILES/" + name + "_y.raw");
  }
}

// A world file of the route with the given object blocks.
inline void add_world(const ContentFolder& folder, const std::string& file, const std::string& objects) {
  folder.write("ROUTES/R/WORLD/" + file,
               "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\r\n" + objects + "\r\n)\r\n");
}

}  // namespace tarvelo::renderer::testing
