// The angles of wheels and bogies as drawn.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tarvelo/viewer/train/drawing/part_poses.h"

namespace tarvelo::viewer {
namespace {

constexpr float kPi = 3.14159265f;

TEST(BogieYaw, WrapsOnceTurnsNearTheBodyAndGivesUpBeyondHalfARadian) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float yaw, drawn;
  } cases[] = {
      {0.3f, 0.3f},           {3.0f, 3.0f - kPi}, {-3.0f, -3.0f + kPi}, {1.0f, 0.0f},
      {0.3f + 8 * kPi, 0.3f}, {inf, 0.0f},        {-inf, 0.0f},         {std::nanf(""), 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(bogie_draw_yaw(c.yaw), c.drawn, 2e-5) << c.yaw;
  // A huge yaw ends at once within the bogie's range.
  EXPECT_LE(std::abs(bogie_draw_yaw(3.0e38f)), 0.5f);
}

TEST(WheelAngle, TurnsByTheRadiusWithinOneTurnAndBackwardsWhenReversed) {
  EXPECT_NEAR(wheel_angle(1.0, 0.5f, false), 2.0f, 1e-6);
  EXPECT_NEAR(wheel_angle(1.0, 0.5f, true), -2.0f, 1e-6);
  EXPECT_NEAR(wheel_angle(1.0, 0.05f, false), 2.0f, 1e-6);  // no radius given: 0.5 m
  EXPECT_NEAR(wheel_angle(1.0, 0.0f, false), 2.0f, 1e-6);
  EXPECT_NEAR(wheel_angle(1.0, 0.25f, false), 4.0f, 1e-6);
  EXPECT_NEAR(wheel_angle(0.5 * (2 * M_PI) + 0.25, 0.5f, false), 0.5f, 1e-5);
}

}  // namespace
}  // namespace tarvelo::viewer
