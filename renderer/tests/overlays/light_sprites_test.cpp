// Light sprites on lavapipe: their order and draw ranges by texture, the built-in glow, and the
// least size in pixels of a far sprite with and without spreading its light.

#include "gpu_errors.h"
#include "offscreen_target.h"
#include "overlay_camera.h"

#include "tarvelo/renderer/overlays/light_sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::test_gpu;

constexpr uint32_t size = 64;
constexpr WGPUColor black{0, 0, 0, 1};

LightSprite sprite(uint32_t texture, glm::vec3 centre = {0, 0, 0}, float radius = 5.0f) {
  LightSprite s;
  s.texture = texture;
  s.centre = centre;
  s.radius = radius;
  return s;
}

class LightSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    sprites_ = std::make_unique<LightSprites>(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
    ASSERT_TRUE(sprites_->is_ready());
    sprites_->set_fov_factor(1.0f);
  }

  void draw(int mode = 0) {
    std::string error;
    const std::string validation = testing::validation_errors(test_gpu(), [&] {
      ASSERT_TRUE(target_.render(
          black,
          [&](WGPURenderPassEncoder pass) {
            sprites_->draw(pass, testing::overlay_projection(), testing::overlay_view(), float(size), mode);
          },
          error))
          << error;
    });
    EXPECT_EQ(validation, "");
  }

  uint32_t lit_in_row(uint32_t y) const {
    uint32_t n = 0;
    for (uint32_t x = 0; x < size; ++x) n += target_.pixel(x, y).r > 128;
    return n;
  }

  std::unique_ptr<LightSprites> sprites_;
  OffscreenTarget target_{test_gpu(), size, size, WGPUTextureFormat_RGBA8Unorm, true};
  std::vector<uint8_t> white_ = std::vector<uint8_t>(4 * 4 * 4, 255);
};

TEST_F(LightSpritesTest, SpritesAreDrawnInOneRangePerTextureKeepingTheirOrder) {
  ASSERT_EQ(sprites_->add_texture({4, 4, &white_, nullptr}), 1u);
  ASSERT_EQ(sprites_->add_texture({4, 4, &white_, nullptr}), 2u);
  EXPECT_EQ(sprites_->add_texture({4, 4, nullptr, nullptr}), 0u);  // a failed upload adds nothing
  EXPECT_EQ(sprites_->texture_count(), 3u);
  sprites_->upload({sprite(2, {1, 0, 0}), sprite(0), sprite(2, {2, 0, 0}), sprite(1)});
  const std::vector<std::pair<uint32_t, uint32_t>> expected{{0, 1}, {1, 1}, {2, 2}};
  EXPECT_EQ(sprites_->draw_ranges(), expected);
  EXPECT_EQ(sprites_->sprites()[2].centre.x, 1.0f);
  EXPECT_EQ(sprites_->sprites()[3].centre.x, 2.0f);

  // Above 32 sprites the merge keeps the order within a texture too.
  std::vector<LightSprite> many;
  for (int i = 0; i < 100; ++i) many.push_back(sprite(uint32_t(i * 7 % 3), {float(i), 0, 0}));
  sprites_->upload(many);
  ASSERT_EQ(sprites_->draw_ranges().size(), 3u);
  for (size_t i = 1; i < 100; ++i) {
    const LightSprite &a = sprites_->sprites()[i - 1], &b = sprites_->sprites()[i];
    ASSERT_TRUE(a.texture < b.texture || (a.texture == b.texture && a.centre.x < b.centre.x)) << i;
  }
}

// The order by texture is std::stable_sort's whichever way it is reached: counted for small
// indices, merged for large ones, with a kept buffer of any size.
TEST(LightSpriteOrder, IsTheStableOrderByTexture) {
  const struct {
    const char* name;
    size_t count;
    uint32_t spread;  // the texture indices are i * 7919 % spread, plus the offset
    uint32_t offset;
    size_t kept;  // sprites already in the kept buffer
  } cases[] = {
      {"a few sprites", 20, 3, 0, 0},
      {"many of few textures", 5000, 16, 0, 0},
      {"indices up to 1023", 5000, 1024, 0, 9000},
      {"an index of 1024", 5000, 1025, 0, 100},
      {"large indices", 5000, 5, 4000000000u, 0},
  };
  for (const auto& c : cases) {
    std::vector<LightSprite> sprites, temporary(c.kept, sprite(7, {-1, 0, 0}));
    for (size_t i = 0; i < c.count; ++i)
      sprites.push_back(sprite(uint32_t(i * 7919 % c.spread) + c.offset, {float(i), 0, 0}));
    std::vector<LightSprite> expected = sprites;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const LightSprite& a, const LightSprite& b) { return a.texture < b.texture; });
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<LightSprite> sorted = sprites;
      sort_sprites_by_texture(sorted, temporary);
      ASSERT_EQ(sorted.size(), expected.size()) << c.name;
      for (size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i].texture, expected[i].texture) << c.name << " at " << i;
        ASSERT_EQ(sorted[i].centre.x, expected[i].centre.x) << c.name << " at " << i;
      }
    }
  }
}

TEST_F(LightSpritesTest, MissingTextureFallsBackToTheGlowWithAnOpaqueCentreAndClearCorners) {
  const std::vector<uint8_t> glow = light_glow_pixels();
  EXPECT_EQ(glow[(32 * 64 + 32) * 4 + 3], 255);
  EXPECT_EQ(glow[3], 0);
  sprites_->upload({sprite(7)});
  EXPECT_EQ(sprites_->sprites()[0].texture, 0u);
  draw();
  // The quad spans ±5 m at 10 m: pixels 16 to 48.
  EXPECT_GE(target_.pixel(32, 32).r, 250) << target_.pixel(32, 32);
  EXPECT_LE(target_.pixel(17, 17).r, 3) << target_.pixel(17, 17);
  EXPECT_LE(target_.pixel(46, 46).r, 3) << target_.pixel(46, 46);
  EXPECT_EQ(target_.pixel(0, 0).r, 0);
  EXPECT_EQ(target_.pixel(32, 32).a, 255);  // added light leaves the target's alpha alone

  sprites_->upload({});
  draw();
  EXPECT_EQ(target_.pixel(32, 32).r, 0);
}

TEST_F(LightSpritesTest, FarSpriteKeepsItsLeastSizeAndSpreadsItsLightOverIt) {
  const uint32_t white = sprites_->add_texture({4, 4, &white_, nullptr});
  LightSprite far = sprite(white, {0, 0, 490}, 0.01f);  // 500 m from the eye
  far.min_pixels = 8.0f;
  sprites_->upload({far});
  draw();
  const uint32_t lit = lit_in_row(32);
  EXPECT_GE(lit, 8u);
  EXPECT_LE(lit, 17u);

  far.spread_light = 1.0f;  // the light of a 0.01 m sprite spread over 125 m is nothing
  sprites_->upload({far});
  draw(sprite_mode_premultiplied);
  EXPECT_EQ(lit_in_row(32), 0u);
}

}  // namespace
}  // namespace tarvelo::renderer
