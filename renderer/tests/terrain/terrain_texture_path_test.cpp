// Which season folder of TERRTEX a terrain texture is taken from.

#include "tarvelo/renderer/terrain/terrain_texture_path.h"

#include "content_folder.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

using testing::vpath;

TEST(TerrainTexturePath, SeasonAndWeatherPickTheFolder) {
  testing::ContentFolder folder;
  for (const char* file : {"TERRTEX/SNOW/a.ace", "TERRTEX/SPRING/a.ace", "TERRTEX/a.ace", "TERRTEX/c.ace",
                           "TERRTEX/WINTERSNOW/d.ace", "TERRTEX/AUTUMN/e.ace"})
    folder.write(std::string("ROUTES/R/") + file, "x");
  const auto vfs = folder.mount();
  struct Case {
    uint8_t season, weather;
    const char* file;
    const char* path;
  } cases[] = {
      {0, 1, "a.ace", "TERRTEX/SNOW/a.ace"},    // spring with snow: SNOW before SPRING
      {0, 2, "a.ace", "TERRTEX/SPRING/a.ace"},  // rain is not snow
      {1, 0, "a.ace", "TERRTEX/a.ace"},         // summer: TERRTEX itself
      {1, 1, "a.ace", "TERRTEX/a.ace"},
      {3, 0, "a.ace", "TERRTEX/SNOW/a.ace"},
      {3, 0, "c.ace", "TERRTEX/c.ace"},  // winter without snow, not in SNOW
      {3, 1, "d.ace", "TERRTEX/WINTERSNOW/d.ace"},
      {2, 1, "E.ACE", "TERRTEX/AUTUMN/E.ACE"},
      {2, 0, "x.ace", "TERRTEX/x.ace"},  // missing everywhere: still the plain path
      {9, 1, "a.ace", "TERRTEX/a.ace"},
  };
  for (const Case& c : cases) {
    const auto path = terrain_texture_path(*vfs, vpath("ROUTES/R"), c.file, c.season, c.weather);
    ASSERT_TRUE(path) << c.file;
    EXPECT_EQ(path->key, vpath((std::string("ROUTES/R/") + c.path).c_str()).key)
        << int(c.season) << " " << int(c.weather) << " " << c.file;
  }
}

}  // namespace
}  // namespace tarvelo::renderer
