// The cab camera's spring: it trails its target by at most 0.12 m, comes to rest at a steady
// target, and ignores frames of no length.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tarvelo/viewer/train/engineer/body_sway.h"

namespace tarvelo::viewer::testing {
namespace {

TEST(BodySway, FramesOfNoLengthChangeNothing) {
  // Zero and below fail a plain sign check, but NaN compares false with everything and infinity is
  // greater than zero, so each needs its own case.
  const float bad[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()};
  for (const float dt : bad) {
    BodySway sway;
    sway.reset(glm::vec3(1, 2, 3));
    // A spring already in motion, so a step that damped or moved it would show.
    sway.velocity = glm::vec3(0.5f, 0, 0);
    sway.step(glm::vec3(1.1f, 2, 3), glm::vec3(0, -9.8f, 0), dt);
    EXPECT_EQ(sway.position, glm::vec3(1, 2, 3)) << dt;
    EXPECT_EQ(sway.velocity, glm::vec3(0.5f, 0, 0)) << dt;
    EXPECT_EQ(sway.anchor, glm::vec3(1, 2, 3)) << dt;
  }
  // Not started, the first step puts it at rest on its target whatever the frame.
  BodySway fresh;
  fresh.step(glm::vec3(4, 5, 6), glm::vec3(0), 0.0f);
  EXPECT_TRUE(fresh.started);
  EXPECT_EQ(fresh.position, glm::vec3(4, 5, 6));
}

TEST(BodySway, AJumpLeavesItExactlyTheLagBehindMovingWithTheTarget) {
  BodySway sway;
  sway.reset(glm::vec3(0));
  const float dt = 0.02f;
  // The limit holds on each axis by itself, not on the distance: x stops at 0.5 - 0.12 = 0.38 and
  // z at -0.38, about 0.17 m from the target on the diagonal.
  sway.step(glm::vec3(0.5f, 0, -0.5f), glm::vec3(0), dt);
  EXPECT_FLOAT_EQ(sway.position.x, 0.5f - 0.12f);
  EXPECT_FLOAT_EQ(sway.position.z, -0.5f + 0.12f);
  EXPECT_FLOAT_EQ(sway.position.y, 0.0f);
  // The target's own speed over the frame, 0.5 / 0.02 = 25 m/s.
  EXPECT_FLOAT_EQ(sway.velocity.x, 0.5f / dt);
  EXPECT_FLOAT_EQ(sway.velocity.z, -0.5f / dt);
  EXPECT_EQ(sway.anchor, glm::vec3(0.5f, 0, -0.5f));
}

TEST(BodySway, ASteadyTargetBringsItToRest) {
  BodySway sway;
  sway.reset(glm::vec3(0));
  // Each offset is under 0.12 m, so the spring alone closes the gap and the lag limit plays no
  // part.
  sway.step(glm::vec3(0.1f, -0.05f, 0.08f), glm::vec3(0), 0.02f);
  ASSERT_GT(std::abs(sway.position.x - 0.1f), 1e-3f) << "it trails at first";
  for (int i = 0; i < 1000; ++i) sway.step(glm::vec3(0.1f, -0.05f, 0.08f), glm::vec3(0), 0.02f);
  EXPECT_NEAR(sway.position.x, 0.1f, 1e-5f);
  EXPECT_NEAR(sway.position.y, -0.05f, 1e-5f);
  EXPECT_NEAR(sway.position.z, 0.08f, 1e-5f);
  EXPECT_NEAR(sway.velocity.x, 0.0f, 1e-4f);
}

TEST(BodySway, ALongFrameIsCutInto240Substeps) {
  BodySway whole;
  whole.reset(glm::vec3(0));
  // The target's y stays at 0, so movement in y comes from the push alone.
  whole.step(glm::vec3(0.1f, 0, 0), glm::vec3(0, 1, 0), 1.0f);

  // The same ramp in frames of 1/240 s: each moves the target a 240th at the same speed.
  BodySway cut;
  cut.reset(glm::vec3(0));
  // Counting from 1 makes the last frame end on 0.1 exactly, where the single long step ends.
  for (int i = 1; i <= 240; ++i)
    cut.step(glm::vec3(0.1f * static_cast<float>(i) / 240.0f, 0, 0), glm::vec3(0, 1, 0), 1.0f / 240.0f);
  EXPECT_NEAR(whole.position.x, cut.position.x, 1e-5f);
  EXPECT_NEAR(whole.position.y, cut.position.y, 1e-5f);
  // Without this, two springs that ignored the push would agree at 0.
  EXPECT_NE(whole.position.y, 0.0f) << "the push moves the spring";
}

TEST(BodySway, ViewTilt) {
  const SwayInput none = BodySway::view_tilt(glm::vec3(0.1f), 0.1f, glm::vec3(0, 0, -1), 0.0f);
  EXPECT_EQ(none.forward_tilt, 0.0f);
  EXPECT_EQ(none.side_tilt, 0.0f);
  EXPECT_EQ(none.offset, glm::vec3(0.0f));

  const SwayInput some = BodySway::view_tilt(glm::vec3(0.02f, 0, -0.04f), 0.01f, glm::vec3(0, 0, -1), 0.5f);
  // Looking along -z, an offset of -0.04 in z is 0.04 forwards: (0.06 - 0.025) * 0.5 = 0.0175.
  EXPECT_FLOAT_EQ(some.forward_tilt, (0.04f * 1.5f - 0.01f * 2.5f) * 0.5f);
  EXPECT_FLOAT_EQ(some.side_tilt, -1.0f * 0.02f * 0.5f * 1.5f);
  EXPECT_EQ(some.offset, glm::vec3(0.01f, 0, -0.02f));

  // Unlimited, these would be 1.5 + 2.5 = 4 forwards and -1.5 sideways; both are held to 0.2
  // either way.
  const SwayInput steep = BodySway::view_tilt(glm::vec3(1, 0, -1), -1.0f, glm::vec3(0, 0, -1), 1.0f);
  EXPECT_FLOAT_EQ(steep.forward_tilt, 0.2f);
  EXPECT_FLOAT_EQ(steep.side_tilt, -0.2f);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
