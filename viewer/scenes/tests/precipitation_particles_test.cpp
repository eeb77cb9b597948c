/*
 * Steps precipitation particles on the CPU and checks their count, starting places, fall, side
 * wrap, wind and texture frames. Most tests first take a step of 0 s, which fills the list without
 * moving anything, then overwrite the positions by hand and step again to see one effect alone.
 * The particles live in a box around the eye, 50 m to either side and 30 m up and down. The
 * generator starts from a fixed seed, so the first positions can be compared with a script's.
 */
#include "tarvelo/viewer/scenes/effects/precipitation_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::viewer {
namespace {

// With the default speed of 0 the particles do not fall, so only wind moves them.
formats::PrecipitationSettings block(int32_t density, float speed = 0) {
  formats::PrecipitationSettings b;
  b.density = density;
  b.speed = speed;
  return b;
}

const glm::vec3 kSide(1, 0, 0);
const glm::vec4 kWhite(1, 1, 1, 1);

TEST(PrecipitationParticles, CountFollowsIntensityAndIsClamped) {
  PrecipitationParticles p;
  p.configure(block(1000), {}, 1);
  const glm::vec3 eye(0);
  EXPECT_EQ(p.step(0, eye, kSide, 0.4f, kWhite).size(), 400u);
  EXPECT_EQ(p.particles().size(), 400u);
  p.step(0, eye, kSide, 1.0f, kWhite);
  EXPECT_EQ(p.particles().size(), 1000u);
  p.step(0, eye, kSide, 0.0f, kWhite);
  EXPECT_TRUE(p.particles().empty());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float density, intensity;
    uint32_t count;
  };
  // NaN and negative numbers give none, and the cap is 16384. 3e9 does not fit a signed 32-bit
  // integer, so the clamp has to come before any such conversion. Intensity 7 counts as 1, and 2.9
  // is cut to 2, not rounded.
  for (const Case& c : {Case{nan, 1, 0}, Case{1000, nan, 0}, Case{-5, 1, 0}, Case{inf, 1, 16384},
                        Case{3e9f, 1, 16384}, Case{1000, 7, 1000}, Case{2.9f, 1, 2}})
    EXPECT_EQ(precipitation_count(c.density, c.intensity), c.count) << c.density << " " << c.intensity;
}

TEST(PrecipitationParticles, FirstPositionsFollowTheSeededGenerator) {
  // An independent script reckons the positions from the generator's definition and the box.
  constexpr int kCount = 64;
  const std::string script =
      test_support::source_dir() + "/viewer/scenes/tests/tools/precipitation_first_positions.py";
  // The arguments are the seed, the count and the eye, and must agree with kCount and the step
  // below.
  const auto theirs =
      test_support::output("python3 " + test_support::quote(script) + " 20261103 64 10 5 -20");
  ASSERT_EQ(theirs.code, 0);
  std::istringstream lines(theirs.out);
  std::vector<glm::vec3> expected;
  for (glm::vec3 q; lines >> q.x >> q.y >> q.z;) expected.push_back(q);
  ASSERT_EQ(expected.size(), size_t(kCount)) << theirs.out;

  PrecipitationParticles p;
  p.configure(block(kCount), {}, 1);
  const auto sprites = p.step(0, glm::vec3(10, 5, -20), kSide, 1, kWhite);
  ASSERT_EQ(p.particles().size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_FLOAT_EQ(p.particles()[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(p.particles()[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(p.particles()[i].z, expected[i].z) << i;
    // A sprite is centred 2 m along x and 2 m below its particle.
    EXPECT_NEAR(sprites[i].centre.x, expected[i].x + 2, 1e-4);
    EXPECT_NEAR(sprites[i].centre.y, expected[i].y - 2, 1e-4);
    EXPECT_EQ(sprites[i].uv_rect, glm::vec4(0, 1, 1, 0));
    EXPECT_EQ(sprites[i].texture, 1u);
  }
}

TEST(PrecipitationParticles, FallenParticlesRestartNearTheTop) {
  PrecipitationParticles p;
  p.configure(block(120, 10), {}, 1);
  const glm::vec3 eye(0);
  p.step(0, eye, kSide, 1, kWhite);
  for (auto& q : p.particles_for_tests()) q = glm::vec3(0, -29.5f, 0);
  p.step(1, eye, kSide, 1, kWhite);  // all fall 10 m, out of the box
  for (const glm::vec3& q : p.particles()) {
    EXPECT_LE(q.y, 30.0f);
    // From -29.5 a fall of 10 m ends at -39.5, below the floor at -30. The restart is spread over
    // the top 3.96 m, with 1e-4 for rounding.
    EXPECT_GE(q.y, 30.0f - 3.96f - 1e-4f);
    EXPECT_GE(q.x, -50.0f);
    EXPECT_LT(q.x, 50.0f);
  }
}

TEST(PrecipitationParticles, SideWrapAndWindHeights) {
  PrecipitationParticles p;
  formats::WindLayer low{10, {1, 0, 0}, 2, 0};
  formats::WindLayer high{1000, {0, 0, 1}, 1, 0};
  p.configure(block(3), {low, high}, 1);
  const glm::vec3 eye(0);
  p.step(0, eye, kSide, 1, kWhite);
  auto& q = p.particles_for_tests();
  q[0] = {0, 5, 0};      // both layers push
  q[1] = {0, 20, 0};     // only the high one
  q[2] = {49.5f, 5, 0};  // pushed across the x face
  p.step(1, eye, kSide, 1, kWhite);
  // A layer pushes particles below its height, here 10 and 1000 m. At 5 m both add up, 2 m along x
  // and 1 m along z.
  EXPECT_EQ(q[0], glm::vec3(2, 5, 1));
  EXPECT_EQ(q[1], glm::vec3(0, 20, 1));
  // 49.5 + 2 = 51.5 is past the face at 50, so the particle is put exactly on the opposite face,
  // at a new height between -30 and -5.
  EXPECT_EQ(q[2].x, -50.0f);
  EXPECT_GE(q[2].y, -30.0f);
  EXPECT_LE(q[2].y, -30.0f + (30.0f - 5.0f));
}

TEST(PrecipitationParticles, FramesByDistanceAndIdleWithoutBlock) {
  PrecipitationParticles p;
  auto b = block(2);
  formats::AnimatedShaderFrame far, near;
  far.uv_stamp = {0, 0, 0.5f, 0.5f};
  far.has_uv_stamp = true;
  near.uv_stamp = {0.5f, 0.5f, 1, 1};
  near.has_uv_stamp = true;
  b.shader.frames = {far, near};
  p.configure(b, {}, 1);
  const glm::vec3 eye(0);
  p.step(0, eye, kSide, 1, kWhite);
  p.particles_for_tests() = {{20, 0, 0}, {1, 0, 0}};
  const auto sprites = p.step(0, eye, kSide, 1, kWhite);
  // The first frame serves the particle 20 m away and the last the one at 1 m. The stamp's two v
  // values come out swapped.
  EXPECT_EQ(sprites[0].uv_rect, glm::vec4(0, 0.5f, 0.5f, 0));
  EXPECT_EQ(sprites[1].uv_rect, glm::vec4(0.5f, 1, 1, 0.5f));

  p.configure(std::nullopt, {}, 1);
  EXPECT_TRUE(p.step(0, eye, kSide, 1, kWhite).empty());
  EXPECT_FALSE(p.has_block());
  // Red is the lowest byte. Values are clamped to 0..1 first, so -1 gives 00 and 2 gives FF, and
  // 0.5 rounds up to 80.
  EXPECT_EQ(pack_colour_rgba8(glm::vec4(1, 0.5f, -1, 2)), 0xFF0080FFu);
}

}  // namespace
}  // namespace tarvelo::viewer
