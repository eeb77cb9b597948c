// Cab screens on lavapipe: targets sized to the surfaces, premultiplied mip chains, the sharp and
// the direct way showing an image's colour, and the draws that are dropped.

#include "gpu_errors.h"
#include "offscreen_target.h"
#include "overlay_camera.h"

#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/renderer/overlays/cab_screens.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::Rgba;
using testing::test_gpu;

// Side of the target in pixels; draw_centre reads pixel (32, 32), so the two change together.
constexpr uint32_t size = 64;
constexpr WGPUColor black{0, 0, 0, 1};

std::vector<uint8_t> solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

// A 4 m square facing the camera at z = 0, its content the unit square.
ScreenSurface facing(glm::vec2 metres) { return {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, metres}; }

// Two triangles, six vertices, which the draws below name as first 0 and count 6. Positions run
// along the top edge and then down the right one: for facing, v(1, 1) is (-2, 2, 0) + (4, 0, 0) +
// (0, -4, 0) = (2, -2, 0).
std::vector<ScreenVertex> square(const ScreenSurface& s) {
  auto v = [&](float x, float y) {
    ScreenVertex out;
    out.position = s.top_left + x * (s.top_right - s.top_left) + y * (s.bottom_right - s.top_right);
    out.uv = {x, y};
    out.local = {x, y};
    return out;
  };
  return {v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1)};
}

// Gives each test a new CabScreens, so image numbers start at 1 again. A test calls set_screens,
// then record if it wants the sharp way, then draw_centre.
class CabScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    screens_ = std::make_unique<CabScreens>(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
    ASSERT_TRUE(screens_->is_ready());
  }
  // The setting lives outside screens_ and would carry over into the next test.
  void TearDown() override { set_screen_supersampling(true); }

  // Submits the work on the surfaces' own targets before draw_centre submits its pass, so the pass
  // samples finished targets.
  void record() {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
    screens_->record(encoder);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
    wgpuQueueSubmit(queue, 1, &commands);
    wgpuQueueRelease(queue);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
  }

  // At 10 m and 90 degrees the view is 20 m wide, so the 4 m square covers about pixels 26 to 38
  // and the centre pixel lies well inside. The eye passed to draw must agree with overlay_view.
  Rgba draw_centre() {
    std::string error;
    const glm::mat4 vp = testing::overlay_projection() * testing::overlay_view();
    const std::string validation = testing::validation_errors(test_gpu(), [&] {
      EXPECT_TRUE(target_.render(
          black,
          [&](WGPURenderPassEncoder pass) {
            screens_->draw(pass, vp, {0, 0, -10});
          },
          error))
          << error;
    });
    // The fatal ASSERT form cannot be used here, since this function returns a value; the pixel is
    // returned even after a failure.
    EXPECT_EQ(validation, "");
    return target_.pixel(32, 32);
  }

  std::unique_ptr<CabScreens> screens_;
  // A pass's attachments must match the pipelines drawn in it, so this colour format and the one
  // given to CabScreens in SetUp change together.
  OffscreenTarget target_{test_gpu(), size, size, WGPUTextureFormat_RGBA8Unorm, true};
};

// Allows 3 steps a channel for rounding in the colour conversions; alpha is not compared.
bool near(const Rgba& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
}

TEST_F(CabScreensTest, SharpAndDirectWaysShowTheImageColour) {
  const std::vector<uint8_t> pixels = solid(8, 8, {200, 100, 50, 255});
  const uint32_t plain = screens_->set_image({8, 8, &pixels, nullptr}, false);
  const uint32_t premultiplied = screens_->set_image({8, 8, &pixels, nullptr}, true);
  ASSERT_EQ(plain, 1u);
  ASSERT_EQ(premultiplied, 2u);
  // 0.02 m at 5 pixels a millimetre makes the 100 pixel target expected below.
  const ScreenSurface surface = facing({0.02f, 0.02f});

  // Direct: record did not run after set_screens.
  screens_->set_screens(square(surface), {{plain, 1, 0, 6, 0}}, {surface});
  Rgba p = draw_centre();
  EXPECT_TRUE(near(p, 200, 100, 50)) << p;

  // Sharp: the premultiplied image rendered into the surface's target, then composited.
  screens_->set_screens(square(surface), {{premultiplied, 1, 0, 6, 0}}, {surface});
  record();
  const CabScreens::TargetInfo t = screens_->target(0);
  EXPECT_TRUE(t.rendered);
  EXPECT_EQ(t.width, 100u);
  p = draw_centre();
  EXPECT_TRUE(near(p, 200, 100, 50)) << p;

  // With the setting off the same lists go the direct way.
  set_screen_supersampling(false);
  // Blend is 0 here, where the draws above used 1.
  screens_->set_screens(square(surface), {{plain, 0, 0, 6, 0}}, {surface});
  record();
  p = draw_centre();
  EXPECT_TRUE(near(p, 200, 100, 50)) << p;
  EXPECT_EQ(p.a, 255);
}

TEST_F(CabScreensTest, TargetMeasuresFivePixelsAMillimetreWithItsMipChain) {
  const std::vector<uint8_t> pixels = solid(2, 2, {255, 255, 255, 255});
  const uint32_t image = screens_->set_image({2, 2, &pixels, nullptr}, false);
  const ScreenSurface surface = facing({0.1f, 0.05f});
  screens_->set_screens(square(surface), {{image, 0, 0, 6, 0}}, {surface});
  record();
  const CabScreens::TargetInfo t = screens_->target(0);
  EXPECT_EQ(t.width, 500u);
  EXPECT_EQ(t.height, 250u);
  // The larger side halves, rounding down, until it reaches 1: 500, 250, 125, 62, 31, 15, 7, 3, 1.
  EXPECT_EQ(t.levels, 9u);
  EXPECT_TRUE(t.rendered);
  EXPECT_EQ(t.area, ScreenArea(0, 0, 1, 1));
  // Kept while the size stays, made anew when it changes.
  screens_->set_screens(square(surface), {{image, 0, 0, 6, 0}}, {surface});
  record();
  EXPECT_EQ(screens_->target(0).texture, t.texture);
  const ScreenSurface smaller = facing({0.02f, 0.05f});
  screens_->set_screens(square(smaller), {{image, 0, 0, 6, 0}}, {smaller});
  record();
  EXPECT_EQ(screens_->target(0).width, 100u);
  EXPECT_EQ(screens_->target(0).height, 250u);

  // 0.001 m would give 5 pixels and is raised to 64; 10 m would give 50000 and is cut to 2048. The
  // size 1e30 does not fit an integer, so the limit has to apply while the value is still a float.
  EXPECT_EQ(screen_target_side(1.0f, 0.001f), 64u);
  EXPECT_EQ(screen_target_side(1.0f, 10.0f), 2048u);
  EXPECT_EQ(screen_target_side(1.0f, 1e30f), 2048u);
  std::vector<ScreenVertex> wide = square(surface);
  // The raw bounds would be x 0 to 3 and y -2 to 1; the area stops half a unit outside the unit
  // square, at 1.5 and -0.5.
  wide[1].local = {3.0f, -2.0f};
  EXPECT_EQ(screen_area(wide, {{image, 0, 0, 6, 0}}, 0), ScreenArea(0, -0.5f, 1.5f, 1));
}

TEST_F(CabScreensTest, PremultipliedChainAveragesLinearLight) {
  const std::vector<uint8_t> pixels{255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255};
  // Width 3 halves to 1, so the next level is a single pixel made from the first two.
  const std::vector<std::vector<uint8_t>> chain = premultiplied_chain(3, 1, pixels);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], pixels);
  // Half red and half blue in linear light; the green pixel 2 is not read.
  EXPECT_EQ(chain[1], (std::vector<uint8_t>{188, 0, 188, 255}));
  const std::vector<uint8_t> half_alpha{255, 255, 255, 128};
  // White at alpha 128 is about 0.502 in linear light, which encodes to 188; scaling the encoded
  // byte directly would give 128. Alpha itself stays as it was.
  EXPECT_EQ(premultiplied_chain(1, 1, half_alpha)[0], (std::vector<uint8_t>{188, 188, 188, 128}));

  const uint32_t image = screens_->set_image({3, 1, &pixels, nullptr}, true);
  ASSERT_NE(image, 0u);
  std::string error;
  EXPECT_EQ(read_texture_level(test_gpu(), screens_->image_texture(image), 1, error), chain[1]) << error;
  // A 3 x 1 image needs 12 bytes, so 8 are refused with 0, the number that names no image.
  const std::vector<uint8_t> short_pixels(8, 255);
  EXPECT_EQ(screens_->set_image({3, 1, &short_pixels, nullptr}, true), 0u);
}

TEST_F(CabScreensTest, DrawsNamingNothingOrRunningPastTheVerticesAreDropped) {
  const std::vector<uint8_t> pixels = solid(2, 2, {255, 255, 255, 255});
  const uint32_t image = screens_->set_image({2, 2, &pixels, nullptr}, false);
  const ScreenSurface surface = facing({0.1f, 0.1f});
  // A draw lists image, blend, first vertex, vertex count and surface. In order, these name image
  // 0, an image never set, no vertices, and vertices 4 to 6 where the last is 5.
  screens_->set_screens(square(surface),
                        {{0, 0, 0, 6, 0},
                         {image + 5, 0, 0, 6, 0},
                         {image, 0, 0, 0, 0},
                         {image, 0, 4, 3, 0},
                         {image, 0, 0xFFFFFFF0u, 0x20u, 0},  // wraps to 16 in 32 bits
                         {image, 0, 0, 6, 3},                // no such surface
                         {image, 1, 0, 6, 0}},
                        {surface});
  ASSERT_EQ(screens_->draws().size(), 1u);
  // Only the last draw has blend 1, so this shows which one was kept.
  EXPECT_EQ(screens_->draws()[0].blend, 1);
  record();
  // The pixel does not matter here; the call checks that the remaining list draws without
  // validation errors.
  draw_centre();
}

}  // namespace
}  // namespace tarvelo::renderer
