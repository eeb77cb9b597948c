// The camera turned along a direction, and the car the mouse points at.
#include "tarvelo/viewer/train/frame/view_helpers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace tarvelo::viewer {
namespace {

TEST(ViewHelpers, LookAlongTurnsTheCameraAndANullDirectionLeavesIt) {
  ViewerCamera camera;
  look_along(camera, {0, 0, -2});  // ahead
  EXPECT_NEAR(camera.yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(camera.pitch, 0.0f, 1e-6f);
  look_along(camera, {-1, -1, 0});  // left and down
  EXPECT_NEAR(camera.yaw, 1.5707964f, 1e-5f);
  EXPECT_NEAR(camera.pitch, 0.7853982f, 1e-5f);
  look_along(camera, {0, 0, 0});
  EXPECT_NEAR(camera.yaw, 1.5707964f, 1e-5f);
}

// The eye at the origin looking down -z with a 90 degree view; the mouse in the middle.
TEST(ViewHelpers, APickBehindTheEyeOffScreenOrTooFarNeverWins) {
  ScreenPick pick;
  pick.view_projection =
      glm::perspective(1.5707964f, 1.0f, 0.1f, 1000.0f) * glm::lookAt(glm::vec3(0), {0, 0, -1}, {0, 1, 0});
  struct Case {
    std::string what;
    glm::vec3 point;
    float limit;
    bool picked;
  };
  for (const Case& c : std::vector<Case>{{"behind the eye", {0, 0, 10}, 100, false},
                                         {"off the screen", {30, 0, -10}, 100, false},
                                         {"at the limit", {0, 0, -100}, 100, false},
                                         {"on the screen", {2, 0, -10}, 100, true}}) {
    ScreenPick one = pick;
    pick_nearest_on_screen(one, c.point, c.limit, {0, 7});
    EXPECT_EQ(one.best.has_value(), c.picked) << c.what;
  }
  // The one nearer the mouse wins whatever the order; distance only breaks near ties.
  pick_nearest_on_screen(pick, {5, 0, -10}, 100, {0, 1});
  pick_nearest_on_screen(pick, {0.5f, 0, -40}, 100, {0, 2});
  pick_nearest_on_screen(pick, {4, 0, -10}, 100, {0, 3});
  ASSERT_TRUE(pick.best.has_value());
  EXPECT_EQ(pick.best->car, 2u);
}

}  // namespace
}  // namespace tarvelo::viewer
