// Water without the GPU: the wave normal map against the fixture script's own generator, the
// content's layers as the terrain renderer loads and animates them, and the water clock.

#include "tarvelo/renderer/terrain/water_layers.h"
#include "tarvelo/renderer/terrain/water_waves.h"

#include "route_fixture.h"

#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/terrain/terrain_renderer.h"
#include "tarvelo/test_support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace tarvelo::renderer {
namespace {

using testing::vpath;

TEST(WaterWaves, MatchTheScriptsGenerator) {
  testing::ContentFolder folder;
  testing::write_route_fixture(folder, "waves");
  const WaterWavesImage image = make_water_waves();

  // Four numbers per component, read in the order of image.components, so a reordered list fails
  // even if its waves are the same.
  std::istringstream lines(test_support::read_file(folder.root() / "waves.txt"));
  ASSERT_EQ(image.components.size(), 56u);
  for (const WaterWaveComponent& c : image.components) {
    int kx = 0, ky = 0;
    double amplitude = 0, phase = 0;
    ASSERT_TRUE(lines >> kx >> ky >> amplitude >> phase);
    EXPECT_EQ(c.kx, kx);
    EXPECT_EQ(c.ky, ky);
    EXPECT_NEAR(c.amplitude, amplitude, 1e-6);
    EXPECT_NEAR(c.phase, phase, 1e-5);
  }

  // The levels lie end to end, largest first, four bytes a texel: 256 × 256 down to 1 × 1, 349524
  // bytes in all. One running index walks them across level borders.
  const std::string expected = test_support::read_file(folder.root() / "waves.rgba");
  ASSERT_EQ(image.levels.size(), 9u);
  size_t at = 0, off_by_more = 0, off_by_one = 0;
  for (size_t level = 0; level < 9; ++level) {
    const size_t side = 256u >> level;
    ASSERT_EQ(image.levels[level].size(), side * side * 4) << level;
    for (uint8_t byte : image.levels[level]) {
      ASSERT_LT(at, expected.size());
      // Through uint8_t first: where char is signed, a byte of 200 would otherwise widen to -56
      // and look 256 away.
      const int step = std::abs(int(byte) - int(uint8_t(expected[at++])));
      off_by_one += step == 1;
      off_by_more += step > 1;
    }
  }
  // Nothing may be left over in the file either; the assertion in the loop only catches a file
  // that is too short.
  EXPECT_EQ(at, expected.size());
  EXPECT_EQ(off_by_more, 0u);
  // Fewer than 3495 of the 349524 bytes may differ by one.
  EXPECT_LT(off_by_one, at / 100);  // rounding of the last bit only
}

// The stamp is two corners of the texture, not a corner and a size; has_uv_stamp has to be set
// along with it.
formats::AnimatedShaderFrame frame(std::array<float, 4> stamp) {
  formats::AnimatedShaderFrame f;
  f.uv_stamp = stamp;
  f.has_uv_stamp = true;
  return f;
}

// Three layers that differ in every respect the tests check: one tiled and scrolling, one with
// frames and no texture file, one plain. Water.ace is in both folders and Deep.ace only in the
// global one, so the folder order shows in the result.
class WaterLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("ROUTES/R/TEXTURES/Water.ace", "x");
    folder_.write("GLOBAL/TEXTURES/Water.ace", "x");
    folder_.write("GLOBAL/TEXTURES/Deep.ace", "x");
    formats::WaterLayer scrolling;
    scrolling.height = 0.1f;
    scrolling.shader.shader = "WaterADDtex";
    scrolling.shader.texture = "Water.ace";
    formats::AnimatedShaderFrame first;
    first.uv_tiles = {2, 3};
    first.has_uv_tiles = true;
    first.uv_scroll = {0.3f, 0};
    first.has_uv_scroll = true;
    scrolling.shader.frames = {first};
    formats::WaterLayer framed;
    framed.height = 0.2f;
    framed.sky_reflection = true;
    framed.shader.shader = "BlendATex";
    framed.shader.texture = "Missing.ace";
    // The four quarters of the texture at 0.25 s each: one round takes a second.
    framed.shader.frames = {frame({0, 0, 0.5f, 0.5f}), frame({0.5f, 0, 1, 0.5f}), frame({0, 0.5f, 0.5f, 1}),
                            frame({0.5f, 0.5f, 1, 1})};
    framed.shader.frame_length = 0.25f;
    formats::WaterLayer plain;
    plain.height = -1;
    plain.shader.shader = "TexDiff";
    plain.shader.texture = "Deep.ace";
    water_.layers = {scrolling, framed, plain};
  }

  // Searched in this order, so the route's own file wins over the global one.
  std::vector<core::VirtualPath> folders() const {
    return {vpath("ROUTES/R/TEXTURES"), vpath("GLOBAL/TEXTURES")};
  }

  testing::ContentFolder folder_;
  formats::WaterSettings water_;
};

TEST_F(WaterLayers, LoadedFromTheEnvironment) {
  TerrainRenderer renderer(nullptr, WGPUTextureFormat_RGBA8Unorm, folder_.mount(), vpath("ROUTES/R"), {}, 2);
  renderer.load_water_layers(&water_, folders());
  const std::vector<WaterLayer>& layers = renderer.water_layers();
  ASSERT_EQ(layers.size(), 3u);
  // The greatest of the heights 0.1, 0.2 and -1.
  EXPECT_FLOAT_EQ(renderer.surface_lift(), 0.2f);
  EXPECT_EQ(layers[0].texture->key, "routes/r/textures/water.ace");
  // Missing.ace is in neither folder: the layer stays in the list without a texture, and those
  // after it keep their index.
  EXPECT_FALSE(layers[1].texture);
  EXPECT_EQ(layers[2].texture->key, "global/textures/deep.ace");
  EXPECT_TRUE(layers[0].blend);  // "add" in any case, anywhere
  EXPECT_TRUE(layers[1].blend);
  EXPECT_FALSE(layers[2].blend);
  EXPECT_EQ(layers[0].flags, water_tiling | water_scrolling);
  EXPECT_EQ(layers[1].flags, water_frames);
  EXPECT_EQ(layers[2].flags, 0u);
  EXPECT_TRUE(layers[1].sky_reflection);

  // Null settings clear what the earlier call loaded, the lift included.
  renderer.load_water_layers(nullptr, folders());
  EXPECT_TRUE(renderer.water_layers().empty());
  EXPECT_EQ(renderer.surface_lift(), 0.0f);
}

TEST_F(WaterLayers, ScrollFramesAndTheClock) {
  TerrainRenderer renderer(nullptr, WGPUTextureFormat_RGBA8Unorm, folder_.mount(), vpath("ROUTES/R"), {}, 2);
  renderer.load_water_layers(&water_, folders());
  renderer.advance(4, {1, 2, 3});
  const WaterLayer& scrolling = renderer.water_layers()[0];
  // 4 s at 0.3 a second.
  EXPECT_NEAR(scrolling.scroll_offset.x, 0.2f, 1e-5);  // 1.2 wraps to 0.2
  const glm::vec4 rect = water_layer_uv_rect(scrolling);
  EXPECT_NEAR(rect.x, 0.2f, 1e-5);
  // No scroll in the second direction, then the tile counts as the rectangle's size.
  EXPECT_EQ(glm::vec3(rect.y, rect.z, rect.w), glm::vec3(0, 2, 3));

  std::vector<WaterLayer> layers;
  float lift = 0;
  layers = make_water_layers(*folder_.mount(), &water_, folders(), lift);
  WaterLayer& framed = layers[1];
  advance_water_layer(framed, 0.3f);
  // 0.3 s / 0.25 s = 1.2, so the second stamp, given back as offset and size.
  EXPECT_EQ(water_layer_uv_rect(framed), glm::vec4(0.5f, 0, 0.5f, 0.5f));  // frame 1
  WaterLayer later = make_water_layers(*folder_.mount(), &water_, folders(), lift)[1];
  advance_water_layer(later, 1.0f);
  EXPECT_EQ(water_layer_uv_rect(later), glm::vec4(0, 0, 0.5f, 0.5f));  // frame 0 again
  // A frame length of zero or less holds the layer at its present frame.
  for (float length : {0.0f, -1.0f}) {
    WaterLayer still = later;
    still.frame_length = length;
    advance_water_layer(still, 0.3f);
    EXPECT_EQ(still.frame_position, later.frame_position);
  }

  TerrainRenderer fresh(nullptr, WGPUTextureFormat_RGBA8Unorm, folder_.mount(), vpath("ROUTES/R"), {}, 2);
  // 601 steps of one second read as 1: the clock has wrapped, and whole seconds add up without
  // rounding.
  for (int i = 0; i < 601; ++i) fresh.advance(1, {0, 0, 0});
  EXPECT_DOUBLE_EQ(fresh.water_clock(), 1.0);
}

}  // namespace
}  // namespace tarvelo::renderer
