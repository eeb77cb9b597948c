// The engineer's steps on the ground over a world of hand-written probes: falls, walls he slides
// along, the stuck engineer let through, box tops and climbs, pace, and the camera at his eye.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

// The world as he feels it through three probes, each a function a test can replace. Left alone it
// is flat ground at height 0 with no walls and no boxes, so a test sets only what it is about.
struct FakeWorld : WalkProbes {
  std::function<std::optional<float>(glm::vec3)> floor_at = [](glm::vec3) {
    return std::optional<float>(0.0f);
  };
  std::function<bool(glm::vec3, glm::vec3)> wall = [](glm::vec3, glm::vec3) { return false; };
  std::function<BoxStep(glm::vec3, glm::vec3, float)> boxes = [](glm::vec3, glm::vec3 to, float) {
    return BoxStep{to, false, {}};
  };
  // Counts the floor probes, so that a test can tell when a box top has made the question
  // unnecessary.
  int floor_asked = 0;

  std::optional<float> floor(glm::vec3 p) override {
    ++floor_asked;
    return floor_at(p);
  }
  bool blocked(glm::vec3 a, glm::vec3 b) override { return wall(a, b); }
  BoxStep box_step(glm::vec3 a, glm::vec3 b, float h) override { return boxes(a, b, h); }
};

Engineer on_ground_at(glm::vec3 feet) {
  Engineer e;
  e.place_outside(feet);
  return e;
}

TEST(GroundSteps, OffAPlatformHeFallsUnderGravityAndLandsExactly) {
  FakeWorld world;
  world.floor_at = [](glm::vec3 p) { return std::optional<float>(p.x < 1 ? 1.0f : 0.0f); };
  // The edge is at x = 1, so the first step of 0.032 m carries him from 0.99 to 1.022 and past it.
  Engineer e = on_ground_at({0.99f, 1.0f, 0});
  constexpr float dt = 0.02f;
  e.step_on_ground({0.032f, 0, 0}, world, dt);
  // The speed grows first and then moves him, so the first frame already drops him 9.8 * 0.0004 =
  // 0.00392 m.
  EXPECT_FLOAT_EQ(e.state().position.y, 1.0f - 9.8f * dt * dt);
  EXPECT_FLOAT_EQ(e.state().fall_speed, 9.8f * dt);
  // Standing still he goes on falling, and lands on the floor, not through it.
  int frames = 1;
  while (e.state().position.y > 0 && frames < 100) {
    e.step_on_ground(glm::vec3(0.0f), world, dt);
    ++frames;
    if (frames == 5) {
      // After five frames the drops add up to 1 + 2 + 3 + 4 + 5 = 15 of the first one, about 0.059
      // m.
      EXPECT_NEAR(e.state().position.y, 1.0f - 9.8f * dt * dt * 15, 1e-5f);
    }
  }
  // Compared exactly: after 22 frames he is still about 0.008 m up, and the next drop would go
  // below the floor, so he must be set on it and his speed cleared.
  EXPECT_EQ(e.state().position.y, 0.0f);
  EXPECT_EQ(e.state().fall_speed, 0.0f);
  EXPECT_EQ(frames, 23);  // 1 - 9.8 * 0.0004 * n (n + 1) / 2 first reaches 0 at n = 23
  EXPECT_FLOAT_EQ(e.state().position.x, 1.022f);
}

TEST(GroundSteps, AStepUpIsTakenAtOnceAndNoFloorKeepsTheHeight) {
  FakeWorld world;
  world.floor_at = [](glm::vec3 p) { return p.x < 1 ? std::optional<float>(0.4f) : std::nullopt; };
  Engineer e = on_ground_at({0, 0, 0});
  e.step_on_ground({0.5f, 0, 0}, world, 0.02f);
  EXPECT_EQ(e.state().position, glm::vec3(0.5f, 0.4f, 0));
  EXPECT_EQ(e.state().fall_speed, 0.0f);
  // Ends at x = 1.2, where the probe has no answer. That must not be taken for a drop, so he keeps
  // 0.4 m and does not begin to fall.
  e.step_on_ground({0.7f, 0, 0}, world, 0.02f);
  EXPECT_EQ(e.state().position, glm::vec3(1.2f, 0.4f, 0));
}

// A wall along z at x = 2: any step that ends beyond it is blocked.
TEST(GroundSteps, AtAWallHeSlidesOnTheFreeAxisOrStands) {
  FakeWorld world;
  world.wall = [](glm::vec3, glm::vec3 to) { return to.x > 2; };
  const struct {
    glm::vec3 delta, feet_after;
    bool blocked;
  } cases[] = {
      {{0.1f, 0, 0.1f}, {1.95f, 0, 0.1f}, false},  // slides along it
      {{0.1f, 0, 0}, {1.95f, 0, 0}, true},         // straight at it: stands
      {{-0.1f, 0, 0}, {1.85f, 0, 0}, false},       // away from it
  };
  for (const auto& c : cases) {
    Engineer e = on_ground_at({1.95f, 0, 0});
    // Starts from the opposite of the expected flag, so each row shows that the step itself sets
    // or clears it.
    e.state_for_tests().blocked = !c.blocked;
    e.step_on_ground(c.delta, world, 0.02f);
    EXPECT_NEAR(glm::distance(e.state().position, c.feet_after), 0.0f, 1e-6f)
        << c.delta.x << " " << c.delta.z;
    EXPECT_EQ(e.state().blocked, c.blocked) << c.delta.x << " " << c.delta.z;
  }
}

TEST(GroundSteps, AnEngineerStuckEveryWayIsLetThrough) {
  FakeWorld world;
  world.wall = [](glm::vec3, glm::vec3) { return true; };
  Engineer e = on_ground_at({5, 0, 5});
  // The flag says an earlier step was already blocked. With it set and every probe blocked, the
  // whole step is taken through the wall; otherwise he could never get free.
  e.state_for_tests().blocked = true;
  e.step_on_ground({0.1f, 0, -0.05f}, world, 0.02f);
  EXPECT_NEAR(glm::distance(e.state().position, glm::vec3(5.1f, 0, 4.95f)), 0.0f, 1e-6f);
  EXPECT_FALSE(e.state().blocked);
}

TEST(GroundSteps, OnABoxTopItsHeightIsTheGround) {
  FakeWorld world;
  world.boxes = [](glm::vec3, glm::vec3 to, float) { return BoxStep{{to.x, 0.6f, to.z}, true, {}}; };
  world.floor_at = [](glm::vec3) { return std::optional<float>(0.0f); };
  Engineer e = on_ground_at({0, 0, 0});
  e.step_on_ground({0.1f, 0, 0}, world, 0.02f);
  EXPECT_EQ(e.state().position.y, 0.6f);
  ASSERT_TRUE(e.state().ground);
  EXPECT_EQ(*e.state().ground, 0.6f);
  // The box has settled the height, so the floor below it is not even asked for.
  EXPECT_EQ(world.floor_asked, 0);

  // Off the box the ground is forgotten and the floor probe asked again.
  world.boxes = [](glm::vec3, glm::vec3 to, float) { return BoxStep{to, false, {}}; };
  e.step_on_ground({0.1f, 0, 0}, world, 0.02f);
  EXPECT_FALSE(e.state().ground);
  EXPECT_EQ(world.floor_asked, 1);
  // From 0.6 m he starts to fall towards the floor at 0 instead of dropping there in one frame.
  EXPECT_LT(e.state().position.y, 0.6f);
}

TEST(GroundSteps, AClimbIsFollowedFromTheFeetToItsEnd) {
  FakeWorld world;
  // The box answers with a path instead of a place: up to 0.5 m, up to 1 m, then across to where
  // the step was going.
  world.boxes = [](glm::vec3 from, glm::vec3 to, float) {
    return BoxStep{
        from, false, {{{from.x, 0.5f, from.z}, 2}, {{from.x, 1.0f, from.z}, 2}, {{to.x, 1.0f, to.z}, 0}}};
  };
  Engineer e = on_ground_at({0, 0, 0});
  // Leftovers of an earlier path and fall. Starting the climb must clear all three, or its end
  // would be treated as the end of that other path.
  e.state_for_tests().path_end = "interior";
  e.state_for_tests().path_door = 3;
  e.state_for_tests().fall_speed = 2;
  e.step_on_ground({0.2f, 0, 0}, world, 0.02f);
  EXPECT_TRUE(e.state().path.active);
  EXPECT_EQ(e.state().position, glm::vec3(0.0f)) << "the step itself goes nowhere";
  EXPECT_EQ(e.state().path_end, "");
  EXPECT_EQ(e.state().path_door, -1);
  EXPECT_EQ(e.state().fall_speed, 0.0f);

  // Keys do nothing while the path is followed; at its end he stands on its last point.
  EngineerKeys back;
  back.down = true;
  const ViewerCamera camera;
  // The limit keeps a path that never ends from hanging the test; the check after the loop then
  // fails instead.
  int frames = 0;
  while (e.state().path.active && frames++ < 1000) e.walk_on_ground(back, world, 0.02f, camera);
  EXPECT_FALSE(e.state().path.active);
  EXPECT_EQ(e.state().position.y, 1.0f);
  EXPECT_NEAR(e.state().position.x, 0.2f, 0.02f);
  EXPECT_EQ(e.state().path_door, -1);
}

TEST(GroundSteps, DiagonallyNoFasterThanStraightAndBadFramesStandStill) {
  FakeWorld world;
  ViewerCamera camera;
  camera.yaw = 0.3f;
  // Each call starts a new engineer at the origin and walks 50 frames, so the distance is the pace
  // times the time counted: 1.6 m/s over 1 s gives 1.6 m.
  const auto walked = [&](EngineerKeys keys, float dt) {
    Engineer e = on_ground_at({0, 0, 0});
    for (int i = 0; i < 50; ++i) e.walk_on_ground(keys, world, dt, camera);
    return glm::length(e.state().position);
  };
  EngineerKeys up, up_right;
  up.up = up_right.up = up_right.right = true;
  EXPECT_NEAR(walked(up, 0.02f), 1.6f, 1e-4f);
  EXPECT_LE(walked(up_right, 0.02f), walked(up, 0.02f) + 1e-4f);
  // 50 frames of 0.1 s at 1.6 m/s make 8 m; taken at their full 0.5 s they would make 40 m.
  EXPECT_NEAR(walked(up, 0.5f), 8.0f, 1e-3f) << "a long frame counts for 0.1 s";
  for (const float dt :
       {-0.02f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(walked(up, dt), 0.0f) << dt;
}

TEST(UpdateOnGround, TheCameraFliesAtHisEyeWithThePitchHeld) {
  DemoView demo;
  FakeWorld world;
  ViewerCamera camera;
  camera.yaw = -std::numbers::pi_v<float> / 2;  // looking along +x
  camera.pitch = 1.5f;
  Engineer e = on_ground_at({10, 0, -3});
  e.state_for_tests().prompt = "Enter: open the door";
  e.state_for_tests().view_anchored = false;
  e.state_for_tests().blend = 0.2f;
  EngineerKeys up;
  up.up = true;
  e.update_on_ground(up, world, 0.1f, camera);
  EXPECT_EQ(e.state().prompt, "");
  EXPECT_NEAR(e.state().position.x, 10.16f, 1e-4f);
  EXPECT_TRUE(camera.flying);
  EXPECT_NEAR(glm::distance(camera.fly_position, e.state().position + glm::vec3(0, e.state().eye_height, 0)),
              0.0f, 1e-6f);
  // Only the camera's pitch is held at 1.4. His own state keeps the 1.5 he looked with.
  EXPECT_FLOAT_EQ(camera.pitch, 1.4f);
  EXPECT_FLOAT_EQ(e.state().pitch, 1.5f);
  // The target has to move along with the eye, at the camera's distance along its view, so that
  // the two stay consistent.
  EXPECT_NEAR(glm::distance(camera.target, camera.fly_position + camera.forward() * camera.distance), 0.0f,
              1e-4f);
  EXPECT_EQ(e.state().last_yaw, camera.yaw);
  EXPECT_TRUE(e.state().view_anchored);
  // Outside there is no glide of the eye, so one left over at 0.2 is finished at once.
  EXPECT_EQ(e.state().blend, 1.0f);

  // Not on the ground: only the prompt goes.
  Engineer seated;
  seated.sit(0);
  seated.state_for_tests().prompt = "x";
  const ViewerCamera before = camera;
  // The same key and frame time as above, so only his being seated can keep the camera still.
  seated.update_on_ground(up, world, 0.1f, camera);
  EXPECT_EQ(seated.state().prompt, "");
  EXPECT_EQ(camera.fly_position, before.fly_position);
  EXPECT_EQ(camera.pitch, before.pitch);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
