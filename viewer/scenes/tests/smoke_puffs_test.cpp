#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo::viewer {
namespace {

SmokeSource standing(float rate = 2) {
  SmokeSource s;
  s.id = 1;
  s.size = 1;
  s.rate = rate;
  s.magnitude = 1;
  s.mass = 1;
  s.direction = {0, 1, 0};
  return s;
}

const glm::vec4 kWhite(1.0f);

TEST(SmokePuffs, RegularAndHalfPuffsAndHeadStarts) {
  SmokePuffs smoke(nullptr);
  const std::vector<SmokeSource> sources{standing()};
  // Interval 0.5 s: the clock passes 0.25 s in the third frame, 0.5 s in the fifth.
  for (int frame = 0; frame < 3; ++frame) smoke.update(0.125f, sources, kWhite);
  ASSERT_EQ(smoke.puff_count(), 1u);
  EXPECT_EQ(smoke.puffs_of(1)[0].fade, 0.5f);  // the half puff
  smoke.update(0.125f, sources, kWhite);
  EXPECT_EQ(smoke.puff_count(), 1u);
  smoke.update(0.125f, sources, kWhite);
  ASSERT_EQ(smoke.puff_count(), 2u);
  EXPECT_EQ(smoke.puffs_of(1)[1].head_start, 0.0f);

  SmokePuffs slow(nullptr);
  slow.update(1.2f, sources, kWhite);
  const auto puffs = slow.puffs_of(1);
  ASSERT_EQ(puffs.size(), 2u);
  EXPECT_FLOAT_EQ(puffs[0].head_start, 1.2f);
  EXPECT_FLOAT_EQ(puffs[1].head_start, 0.7f);
  EXPECT_GT(puffs[0].position.y, puffs[1].position.y);  // the longer head start rose further
}

TEST(SmokePuffs, ShortFramesAreCappedPerFrameAndEmitter) {
  SmokePuffs smoke(nullptr);
  SmokeSource s = standing();
  s.acceleration = 10;  // about 300 puffs a frame at 0.1 ms without the cap
  s.magnitude = 10;     // so that they live a while
  smoke.update(1e-4f, {s}, kWhite);
  EXPECT_EQ(smoke.puff_count(), size_t(kMaxPuffsPerFrame));
  for (int i = 0; i < 100; ++i) smoke.update(1e-4f, {s}, kWhite);
  EXPECT_EQ(smoke.puff_count(), kMaxPuffsPerEmitter);
}

TEST(SmokePuffs, ShiftBadWindAndEmitterEnd) {
  SmokePuffs smoke([](const core::VirtualPath&) { return 3u; });
  SmokeSource s = standing();
  s.position = {0, -5, 0};
  smoke.set_wind({formats::WindLayer{0, {1, 0, 0}, 1, 0}});  // no height: skipped
  std::vector<renderer::LightSprite> sprites;
  for (int i = 0; i < 10; ++i) sprites = smoke.update(0.1f, {s}, kWhite);
  ASSERT_GT(smoke.puff_count(), 0u);
  for (const auto& sprite : sprites) {
    EXPECT_TRUE(std::isfinite(sprite.centre.x));
    EXPECT_EQ(sprite.texture, 3u);
  }
  const glm::vec3 before = smoke.puffs_of(1)[0].position;
  smoke.shift_origin({1000, 0, -1000});
  EXPECT_EQ(smoke.puffs_of(1)[0].position, before + glm::vec3(-1000, 0, 1000));

  // Without its source the emitter lasts until its last puff has faded.
  for (int i = 0; i < 50; ++i) smoke.update(0.1f, {}, kWhite);
  EXPECT_EQ(smoke.emitter_count(), 1u);
  for (int i = 0; i < 200 && smoke.emitter_count() > 0; ++i) smoke.update(0.1f, {}, kWhite);
  EXPECT_EQ(smoke.emitter_count(), 0u);

  // A source at a non-finite place leaves no puffs behind.
  s.position.x = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 10; ++i) smoke.update(0.1f, {s}, kWhite);
  EXPECT_EQ(smoke.puff_count(), 0u);
}

}  // namespace
}  // namespace tarvelo::viewer
