// The engineer's steps inside a hand-made cab with interior planes: through an open exit door
// only when he walks out through it, sliding along a plane's edge, a refused step by an open door
// taking it, and the frame's view and camera: turning with the car, its pitch held, and nothing
// done with the engineer off.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using Door = formats::InteriorDetails::Door;

// The world's floor at 0 and nothing in the way.
struct FlatWorld : WalkProbes {
  std::optional<float> floor(glm::vec3) override { return 0.0f; }
  bool blocked(glm::vec3, glm::vec3) override { return false; }
  BoxStep box_step(glm::vec3, glm::vec3 to, float) override { return BoxStep{to, false, {}}; }
};

Door door(const char* to, glm::vec3 at) {
  Door d;
  d.connects = {"cab", to};
  d.position = {at.x, at.y, at.z};
  d.has_position = true;
  return d;
}

// A cab 3 m wide from z = -3 to 3 with its floor 1 m up, a door to the ground on its right side
// (x 1.5) and one to the next section at its rear (z 3), both open.
struct Cab {
  Cab() {
    cab.interior.planes = {{"floor", {-1.5f, 1, 3, 1.5f, 1, -3}}};
    cab.interior.doors = {door("exterior", {1.5f, 2, 0}), door("wagon_back", {0, 2, 3})};
    cab.doors.resize(2);
    cab.doors[0].open = cab.doors[1].open = true;
    e.state_for_tests().mode = kEngineerStanding;
  }
  CabView cab;
  Engineer e;
  FlatWorld world;
};

TEST(CabSteps, AnExitDoorIsPassedOnlyByAStepOutThroughIt) {
  Cab c;
  // The door's middle is at x 1.5; a step passes it once it ends no more than 0.27 m inside it.
  const struct {
    const char* name;
    float from;
    glm::vec3 delta;
    bool out;
  } cases[] = {
      {"straight out", 1.3f, {0.2f, 0, 0}, true},
      {"at 0.25 of the step outwards", 1.3f, {0.075f, 0, 0.29f}, true},
      {"at 0.2 of the step outwards", 1.3f, {0.06f, 0, 0.294f}, false},
      {"along the wall", 1.3f, {0, 0, 0.2f}, false},
      {"ending 0.28 m inside", 1.1f, {0.12f, 0, 0}, false},
      {"ending 0.26 m inside", 1.1f, {0.14f, 0, 0}, true},
      {"wide of the opening", 1.3f, {0.2f, 0, 0.6f}, false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(crossing_outer_door(c.cab, {k.from, 1, 0}, k.delta).has_value(), k.out) << k.name;
  const glm::vec3 feet(1.3f, 1, 0);
  c.cab.doors[0].open = false;
  EXPECT_FALSE(crossing_outer_door(c.cab, feet, {0.2f, 0, 0})) << "a shut door";
}

TEST(CabSteps, HeStepsOutOntoTheGroundAtTheDoorAndSlidesAlongThePlanesEdge) {
  Cab c;
  c.e.state_for_tests().position = {1.1f, 1, 0};
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(100, 5, 0));
  c.e.walk_in_cab(c.cab, {0.2f, 0, 0}, pose, c.world);
  EXPECT_EQ(c.e.state().mode, kEngineerOnGround);
  EXPECT_LT(glm::distance(c.e.state().position, glm::vec3(100 + 1.5f + 0.9f, 0, 0)), 1e-4f)
      << "0.9 m out, on the ground";

  // At the plane's side wall with the door shut he slides along it.
  Cab wall;
  wall.cab.doors[0].open = false;
  wall.e.state_for_tests().position = {1.45f, 1, 0};
  wall.e.walk_in_cab(wall.cab, {0.1f, 0, 0.1f}, pose, wall.world);
  EXPECT_EQ(wall.e.state().mode, kEngineerStanding);
  EXPECT_FALSE(wall.e.state().blocked);
  EXPECT_FLOAT_EQ(wall.e.state().position.x, 1.5f);
  EXPECT_FLOAT_EQ(wall.e.state().position.z, 0.1f);
  // Straight at it he is refused.
  wall.e.walk_in_cab(wall.cab, {0.1f, 0, 0}, pose, wall.world);
  EXPECT_TRUE(wall.e.state().blocked);
}

TEST(CabSteps, ARefusedStepByAnOpenDoorTakesItWhenItPointsOut) {
  // At the floor's rear edge, the passage door 0.5 m away: a step out asks to pass it.
  Cab c;
  c.e.state_for_tests().position = {0, 1, 3};
  c.e.walk_in_cab(c.cab, {0, 0, 0.1f}, glm::mat4(1.0f), c.world);
  EXPECT_TRUE(c.e.state().blocked);
  ASSERT_TRUE(c.e.state().pass_door);
  EXPECT_EQ(*c.e.state().pass_door, 1u);
  // A step back along the floor's edge into the cab asks nothing.
  Cab back;
  back.e.state_for_tests().position = {0, 1, 3};
  back.e.walk_in_cab(back.cab, {0, 0, -0.1f}, glm::mat4(1.0f), back.world);
  EXPECT_FALSE(back.e.state().pass_door);
  EXPECT_FLOAT_EQ(back.e.state().position.z, 2.9f);
  // Without planes or a loaded shape every step is refused.
  Cab bare;
  bare.cab.interior.planes.clear();
  bare.e.state_for_tests().position = {0, 1, 0};
  bare.e.walk_in_cab(bare.cab, {0, 0, 0.1f}, glm::mat4(1.0f), bare.world);
  EXPECT_TRUE(bare.e.state().blocked);
  EXPECT_EQ(bare.e.state().position, glm::vec3(0, 1, 0));
}

// The engineer's frame in the driven cab of the demo's goods train.
struct CabFrame : DemoView {
  CabFrame() {
    place("Demo_Goods", 300, kRoleDriven);
    view->view_driven_cab();
  }
  void frame(const SceneInput& keys = {}) { view->update_engineer(keys, camera, 0.02f, models); }
  renderer::ModelLibrary models{nullptr, view->route.vfs(), {}};
  ViewerCamera camera;
};

TEST(EngineerFrame, WithTheEngineerOffOnlyTheCameraForwardIsKept) {
  CabFrame f;
  f.view->engineer.reset();
  f.camera.yaw = 0.3f;
  f.camera.pitch = 0.2f;
  const ViewerCamera before = f.camera;
  f.frame();
  EXPECT_EQ(f.camera.yaw, before.yaw);
  EXPECT_EQ(f.camera.fly_position, before.fly_position);
  EXPECT_EQ(f.camera.flying, before.flying);
  EXPECT_LT(glm::distance(f.view->engineer_walk.last_camera_forward(), before.forward()), 1e-6f);
}

TEST(EngineerFrame, TheViewKeepsItsAngleToTheCarAsItTurnsAndItsPitchStaysWithinBounds) {
  CabFrame f;
  Cab c;
  c.e.state_for_tests().position = {0, 1, 0};
  const EngineerKeys none;
  const auto turned = [](float yaw) { return glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0)); };
  const auto car_yaw = [](float yaw) { return yaw + std::numbers::pi_v<float>; };
  c.e.update_on_foot(c.cab, none, turned(0), c.world, 0.02f, f.camera);
  EXPECT_NEAR(f.camera.yaw, car_yaw(0), 1e-5f) << "unanchored, he looks along the cab";
  EXPECT_NEAR(f.camera.pitch, -0.05f, 1e-6f);
  EXPECT_LT(glm::distance(f.camera.fly_position, glm::vec3(0, 1 + 1.81f, 0)), 1e-5f);
  // The player turns the view by 0.4, then the car turns by 0.3 under him: the view turns with it.
  f.camera.yaw += 0.4f;
  c.e.update_on_foot(c.cab, none, turned(0), c.world, 0.02f, f.camera);
  EXPECT_NEAR(f.camera.yaw - car_yaw(0), 0.4f, 1e-5f);
  c.e.update_on_foot(c.cab, none, turned(0.3f), c.world, 0.02f, f.camera);
  EXPECT_NEAR(f.camera.yaw - car_yaw(0.3f), 0.4f, 1e-5f);
  for (const float wanted : {3.0f, -3.0f}) {
    f.camera.pitch = wanted;
    c.e.update_on_foot(c.cab, none, turned(0.3f), c.world, 0.02f, f.camera);
    EXPECT_FLOAT_EQ(f.camera.pitch, std::copysign(1.4f, wanted));
  }
  // On the ground the pitch is held the same way.
  c.e.place_outside({5, 0, 0});
  f.camera.pitch = -3.0f;
  c.e.update_on_foot(c.cab, none, turned(0.3f), c.world, 0.02f, f.camera);
  EXPECT_FLOAT_EQ(f.camera.pitch, -1.4f);
  EXPECT_LT(glm::distance(f.camera.fly_position, glm::vec3(5, 1.81f, 0)), 1e-5f);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
