// The engineer seated in the demo engine's cab, as the capture puts him there: his eye at the
// cab's chair in the world, looking along the cab's forward axis.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "../train_view_fixture.h"
#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::viewer {
namespace {

TEST(SeatedCab, TheDrivenCabIsChosenAndTheEyeIsAtItsSeatLookingAhead) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  view.view_driven_cab();  // no train: nothing
  EXPECT_EQ(view.engineer.state().mode, kEngineerOff);
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  view.view_driven_cab();
  ASSERT_TRUE(view.cabs.driven());
  EXPECT_EQ(view.cabs.driven_car(), 0);
  EXPECT_EQ(view.engineer.state().mode, kEngineerSeated);

  renderer::ModelLibrary models(nullptr, view.route.vfs(), {});
  ViewerCamera camera;
  view.update_engineer({}, camera, 0.0f, models);
  const CarPose pose = view.car_pose(view.player_unit(), 0, false);
  ASSERT_TRUE(pose.valid);
  // The eye sits the seated height above the chair's sitting point, and looks along the cab a
  // little down until the player turns the view.
  const glm::vec3 eye(pose.model * glm::vec4(view.cabs.driven()->seat + glm::vec3(0.0f, 0.81f, 0.0f), 1.0f));
  EXPECT_TRUE(camera.flying);
  EXPECT_LT(glm::distance(camera.fly_position, eye), 1e-3f);
  EXPECT_NEAR(camera.pitch, -0.05f, 1e-6f);
  glm::vec3 ahead(pose.model[2]);
  ahead.y = 0;
  glm::vec3 look = camera.forward();
  look.y = 0;
  EXPECT_GT(glm::dot(glm::normalize(look), glm::normalize(ahead)), 0.9999f);
}

}  // namespace
}  // namespace tarvelo::viewer
