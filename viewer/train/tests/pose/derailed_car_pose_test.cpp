// A car off the rails: it slides along its axis, its trailing end slews about the leading one,
// and its ends settle towards the ground within their bounds.

#include "tarvelo/viewer/train/pose/derailed_car_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../train_view_fixture.h"
#include "pose/glm_match.h"

namespace tarvelo::viewer {
namespace {

using testing::near;

constexpr float kHalfPi = 1.5707964f;

TEST(DerailedCarPose, SlidesSlewsAndSettlesTowardsTheGround) {
  const struct {
    const char* what;
    float slide, slew;
    std::optional<float> ground;
    glm::vec3 front, rear;
    float heading;
  } cases[] = {
      // Without slew both ends stay on the line of the axis; no ground: 0.3 m below the raised ends.
      {"slides on", 2.0f, 0.0f, std::nullopt, {0.0f, 0.0f, 12.0f}, {0.0f, 0.0f, 2.0f}, 0.0f},
      {"slides back", -3.0f, 0.0f, std::nullopt, {0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, -3.0f}, 0.0f},
      // The rear swings about the leading front, and the other way round when sliding back.
      {"rear swings", 2.0f, kHalfPi, std::nullopt, {0.0f, 0.0f, 12.0f}, {-10.0f, 0.0f, 12.0f}, kHalfPi},
      {"front swings", -3.0f, kHalfPi, std::nullopt, {10.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -3.0f}, kHalfPi},
      // The ground plus the height offset, kept 0.3 m to 6 m below the raised height of 0.3 m.
      {"ground below", 0.0f, 0.0f, -2.0f, {0.0f, -1.7f, 10.0f}, {0.0f, -1.7f, 0.0f}, 0.0f},
      {"ground far below", 0.0f, 0.0f, -40.0f, {0.0f, -5.7f, 10.0f}, {0.0f, -5.7f, 0.0f}, 0.0f},
      {"ground above", 0.0f, 0.0f, 3.0f, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    DerailedCarInput in;
    in.front = {0.0f, 0.0f, 10.0f};
    in.rear = {0.0f, 0.0f, 0.0f};
    in.slide_distance = c.slide;
    in.slew = c.slew;
    const std::optional<float> known = c.ground;
    const auto ground = [&](glm::vec3) { return known; };
    const DerailedCarPose pose = derailed_car_pose(in, TerrainHeight(ground));
    EXPECT_TRUE(near(pose.front, c.front)) << c.what;
    EXPECT_TRUE(near(pose.rear, c.rear)) << c.what;
    EXPECT_NEAR(pose.heading, c.heading, 1e-5) << c.what;
  }
}

TEST(DerailedCarPose, ACarOnTheRailsHasNone) {
  testing::DemoView demo;
  ASSERT_NE(demo.place("Demo_Goods", 300), 0u);
  EXPECT_FALSE(demo.view->derailed_car_pose(demo.view->player_unit(), 0));
  EXPECT_FALSE(demo.view->derailed_car_pose(demo.view->player_unit(), 99));
}

}  // namespace
}  // namespace tarvelo::viewer
