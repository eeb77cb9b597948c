// A car's track points between two steps: the blend over the step, the short way between two
// headings, a car without a previous pose, and the local frame's double-precision tile sums.

#include "tarvelo/viewer/train/pose/car_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pose/glm_match.h"

namespace tarvelo::viewer {
namespace {

using testing::near;

constexpr float kPi = 3.1415927f;

simulation::WorldPose at(std::int32_t tile_x, std::int32_t tile_z, double x, double y, double z,
                         float heading) {
  simulation::WorldPose pose;
  pose.tile_x = tile_x;
  pose.tile_z = tile_z;
  pose.x = x;
  pose.y = y;
  pose.z = z;
  pose.heading = heading;
  return pose;
}

TEST(CarPosition, ToLocalSumsTilesInDouble) {
  const struct {
    formats::RoutePosition point, origin;
    glm::vec3 local;
  } cases[] = {
      {{3, -2, 10, 5, 20}, {3, -2, 0, 0, 0}, {10, 5, 20}},
      {{4, -3, 1, 5, 2047}, {3, -2, 2000, 1, 10}, {2048 + 1 - 2000, 4, -2048 + 2047 - 10}},
      // Far out the tile sum alone exceeds what a float holds to the centimetre.
      {{1000000, -1000000, 1000.125, 0, 5.5}, {1000000, -1000000, 1000, 0, 0}, {0.125f, 0, 5.5f}},
      {{1000001, 0, 0.25, 0, 0}, {1000000, 0, 2047.5, 0, 0}, {0.75f, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(to_local(c.point, c.origin), c.local, 0.0f));
}

TEST(CarPosition, HeadingsBlendTheShortWay) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float previous, current, fraction, blended;
  } cases[] = {
      {0.1f, 0.3f, 0.5f, 0.2f},
      {3.1f, -3.1f, 0.0f, 3.1f},
      {3.1f, -3.1f, 1.0f, -3.1f},
      {-3.0f, 3.0f, 0.25f, -3.0f - 0.25f * (2 * kPi - 6.0f)},
      {0.5f, 0.5f + 4 * kPi, 0.5f, 0.5f},  // whole turns between two steps count as none
      {inf, 0.5f, 0.5f, 0.5f},
      {nan, 0.5f, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.previous << " -> " << c.current << " at " << c.fraction);
    EXPECT_NEAR(blend_heading(c.previous, c.current, c.fraction), c.blended, 1e-5f);
  }
  // Through pi, not through 0.
  EXPECT_NEAR(std::abs(blend_heading(3.1f, -3.1f, 0.5f)), kPi, 1e-5f);
  EXPECT_NEAR(std::abs(blend_heading(-3.1f, 3.1f, 0.5f)), kPi, 1e-5f);
  // A huge heading ends at once, within one turn.
  const float huge = blend_heading(3e38f, -3e38f, 0.5f);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_LE(std::abs(huge), kPi);
  EXPECT_TRUE(std::isnan(blend_heading(0.5f, nan, 0.5f)));
}

TEST(CarPosition, BlendsOverTheStepInTheLocalFrame) {
  const formats::RoutePosition origin{5, 7, 1000, 10, 500};
  // Both ends move 4 m along +x, the front across a tile edge; headings turn from 3.1 to -3.1.
  const std::vector<CarTrackPose> previous = {{at(5, 7, 2046, 12, 520, 3.1f), at(5, 7, 2040, 12, 505, 0.5f)}};
  const std::vector<CarTrackPose> current = {{at(6, 7, 2, 12, 520, -3.1f), at(5, 7, 2044, 12, 505, 0.7f)},
                                             {at(6, 7, 50, 11, 400, 1.0f), at(6, 7, 40, 11, 400, 1.5f)}};
  const struct {
    double step_time;
    float u;
  } cases[] = {{0.0, 0.0f}, {0.025, 0.5f}, {0.05, 1.0f}, {0.5, 1.0f}, {-0.02, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step_time);
    const std::optional<CarEnds> ends = car_position(previous, current, 0, c.step_time, origin, 1.25f);
    ASSERT_TRUE(ends);
    EXPECT_TRUE(near(ends->front, {1046 + 4 * c.u, 2 + 1.25f, 20}));
    EXPECT_TRUE(near(ends->rear, {1040 + 4 * c.u, 2 + 1.25f, 5}));
    EXPECT_NEAR(ends->rear_heading, 0.5f + 0.2f * c.u, 1e-5f);
    EXPECT_LE(std::abs(ends->front_heading), kPi);
    EXPECT_GE(std::abs(ends->front_heading), 3.1f - 1e-5f);
  }
  // Added after the last step: at its current pose whatever the fraction.
  const std::optional<CarEnds> added = car_position(previous, current, 1, 0.0, origin, 0.0f);
  ASSERT_TRUE(added);
  EXPECT_TRUE(near(added->front, {2048 + 50 - 1000, 1, -100}));
  EXPECT_FLOAT_EQ(added->rear_heading, 1.5f);
  EXPECT_FALSE(car_position(previous, current, 2, 0.0, origin, 0.0f));
  EXPECT_FALSE(car_position({}, {}, 0, 0.0, origin, 0.0f));
}

}  // namespace
}  // namespace tarvelo::viewer
