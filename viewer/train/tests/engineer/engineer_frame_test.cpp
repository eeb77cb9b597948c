// The engineer's frame on the demo: the head's sway in the cab of a running train, which a
// standing one does not give and which leaves the camera with him, and the engineer on foot
// who keeps his place in the world while the scene's frame moves under him.
#include <cmath>

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "train_keys.h"

namespace tarvelo::viewer {
namespace {

using testing::FrameView;

float tilt(const ViewerCamera& camera) { return std::abs(camera.head_pitch) + std::abs(camera.head_roll); }

TEST(CabSway, TheHeadSwaysInTheCabOfARunningTrainOnlyAndNotAfterwards) {
  set_head_motion(1.0f);
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.view_driven_cab();
  for (int i = 0; i < 20; ++i) v.frame(static_cast<float>(kStepSeconds));
  ASSERT_TRUE(view.engineer.state().mode == kEngineerSeated) << int(view.engineer.state().mode);
  EXPECT_EQ(tilt(v.camera), 0.0f) << "a standing train leaves the head at rest";
  EXPECT_TRUE(view.cab_sway.swaying());

  view.player_unit().train->set_asleep(false);
  view.player_unit().train->add_speed(12.0f);
  float most = 0;
  for (int i = 0; i < 200; ++i) {
    v.frame(static_cast<float>(kStepSeconds));
    most = std::max(most, tilt(v.camera));
    // The tilts stay within what the spring gives.
    EXPECT_LE(std::abs(v.camera.head_pitch), 0.2f);
    EXPECT_LE(std::abs(v.camera.head_roll), 0.2f);
  }
  EXPECT_GT(most, 1e-4f) << "braking and the joints nod the head";

  // Without head motion, and out of the cab, the free camera has no tilt left.
  set_head_motion(0.0f);
  v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(tilt(v.camera), 0.0f);
  EXPECT_FALSE(view.cab_sway.swaying());
  set_head_motion(1.0f);
  v.frame(static_cast<float>(kStepSeconds));
  view.engineer.reset();
  v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(tilt(v.camera), 0.0f);
  EXPECT_FALSE(view.cab_sway.swaying());
  set_head_motion(0.25f);
}

// The sway's sideways part gathers frame by frame, shown by the view's lean, while the eye moves
// only up and along: looking along -z, the lean is -1.5 times the frame's sideways sway.
TEST(CabSway, TheSidewaysSwayGathersAndTheEyeMovesOnlyUpAndAlong) {
  set_head_motion(1.0f);
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.view_driven_cab();
  for (int i = 0; i < 20; ++i) v.frame(static_cast<float>(kStepSeconds));
  ASSERT_EQ(view.engineer.state().mode, kEngineerSeated);
  const TrainModel::Unit& unit = view.player_unit();
  const auto car = static_cast<std::uint64_t>(view.cabs.driven_car());
  unit.train->set_asleep(false);
  unit.train->add_speed(12.0f);

  float gathered = 0, side = 0, most = 0;
  for (int i = 0; i < 120; ++i) {
    view.simulation_step(v.models);
    ViewerCamera camera;
    camera.yaw = 0;
    camera.fly_position = {1.0f, 2.0f, 3.0f};
    camera.target = camera.fly_position + glm::vec3(0.0f, 0.0f, -1.0f);
    const float total = view.cab_body_sway(unit, car, static_cast<float>(kStepSeconds), camera);
    const glm::vec3 moved = camera.fly_position - glm::vec3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(moved.x, 0.0f);
    EXPECT_EQ(camera.target - camera.fly_position, glm::vec3(0.0f, 0.0f, -1.0f)) << "where it looks stays";
    const float sideways = total - gathered;
    if (std::abs(camera.head_roll) < 0.2f) {
      EXPECT_NEAR(camera.head_roll, -1.5f * sideways, 1e-5f) << i;
    }
    gathered = total;
    side = std::max(side, std::abs(total));
    most = std::max({most, std::abs(moved.y), std::abs(moved.z)});
  }
  EXPECT_GT(side, 1e-5f) << "the running train sways the head sideways";
  EXPECT_GT(most, 1e-5f) << "and moves the eye";
  EXPECT_EQ(view.cab_sway.gathered(), gathered);

  // At rest again, nothing is gathered.
  ViewerCamera camera;
  view.still_cab_sway(camera);
  EXPECT_EQ(view.cab_sway.gathered(), 0.0f);
  set_head_motion(0.25f);
}

// The frame moves under the seated engineer: he stays in his seat and his eye keeps its place in
// the world.
TEST(EngineerSeated, HeKeepsHisSeatWhenTheFrameMoves) {
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.view_driven_cab();
  for (int i = 0; i < 20; ++i) v.frame(static_cast<float>(kStepSeconds));
  ASSERT_EQ(view.engineer.state().mode, kEngineerSeated);
  const std::int64_t car = view.viewed_cab_car();
  const auto world = [&](const glm::vec3& p) {
    const formats::RoutePosition& o = view.route.origin();
    return glm::dvec3(o.tile_x * 2048.0 + o.x + p.x, o.y + p.y, o.tile_z * 2048.0 + o.z + p.z);
  };
  const glm::dvec3 eye = world(v.camera.eye());
  const glm::vec3 local = v.camera.eye();

  const glm::vec3 shift(1400.0f, -6.0f, -1100.0f);
  const formats::RoutePosition moved = renderer::route_position_from_local(shift, view.route.origin());
  shift_camera(v.camera, shift);
  view.set_world_origin(moved);
  for (int i = 0; i < 3; ++i) v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(view.engineer.state().mode, kEngineerSeated);
  EXPECT_EQ(view.viewed_cab_car(), car);
  EXPECT_TRUE(view.seated_in_cab());
  EXPECT_LT(glm::length(world(v.camera.eye()) - eye), 0.01) << "the eye stays in the seat";
  EXPECT_LT(glm::length(v.camera.eye() - (local - shift)), 0.01f) << "in the new frame's numbers";
}

// He runs east past 1000 m from the origin; the scene then moves its frame by the camera's eye,
// as each frame's rebase does, and he goes on from the same place in the world.
TEST(EngineerOnFoot, HeKeepsHisPlaceInTheWorldWhenTheFrameMoves) {
  FrameView v;
  TrainModel& view = *v.view;
  view.engineer.place_outside({985.0f, 20.0f, -846.0f});
  v.camera.yaw = -1.5707964f;  // looking along +x
  v.camera.pitch = 0;
  SceneInput run = testing::keys_of({TrainAction::walk_forward});
  run.keys.shift = true;
  const auto world_x = [&] {
    return view.route.origin().tile_x * 2048.0 + view.route.origin().x + view.engineer.state().position.x;
  };
  const auto world_z = [&] {
    return view.route.origin().tile_z * 2048.0 + view.route.origin().z + view.engineer.state().position.z;
  };
  std::optional<glm::vec3> shift;
  for (int i = 0; i < 400 && !shift; ++i) {
    v.frame(0.05f, run);
    shift = rebase_shift(v.camera.eye());
  }
  ASSERT_TRUE(shift) << "he ran " << view.engineer.state().position.x - 985.0f << " m";
  ASSERT_EQ(view.engineer.state().mode, kEngineerOnGround);
  const double x = world_x(), z = world_z(), y = view.route.origin().y + view.engineer.state().position.y;
  const formats::RoutePosition moved = renderer::route_position_from_local(*shift, view.route.origin());
  shift_camera(v.camera, *shift);
  view.set_world_origin(moved);
  EXPECT_NEAR(world_x(), x, 1e-3);
  EXPECT_NEAR(world_z(), z, 1e-3);
  EXPECT_NEAR(view.route.origin().y + view.engineer.state().position.y, y, 1e-3);
  EXPECT_LT(std::abs(view.engineer.state().position.x), 100.0f) << "he stands near the new origin";
  EXPECT_NEAR(v.camera.eye().x, view.engineer.state().position.x, 0.5f);

  // A few more steps: he runs on from there, not from where the old frame's numbers would put him.
  for (int i = 0; i < 10; ++i) v.frame(0.05f, run);
  EXPECT_GT(world_x(), x);
  EXPECT_LT(world_x(), x + 5.0);
  EXPECT_NEAR(world_z(), z, 0.5);
}

}  // namespace
}  // namespace tarvelo::viewer
