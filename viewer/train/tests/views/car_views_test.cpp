// F3's car views over the demo's goods train: the default camera by the car's length, the camera
// kept per car relative to it through a turn of the train, and the camera given back whole; and
// the pose of a car of the player's train for the capture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../train_view_fixture.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {
namespace {

using testing::DemoView;

formats::WagonDefinition& definition_of(TrainModel& view, std::size_t car) {
  for (auto& d : view.consists.definitions_for_tests())
    if (d.get() == view.player_unit().cars[car].definition) return *d;
  throw std::runtime_error("no definition");
}

float heading(const TrainModel& view, std::size_t car) {
  const std::optional<CarEnds> ends = view.car_position(view.player_unit(), car);
  return ends ? std::atan2(ends->front.x - ends->rear.x, ends->front.z - ends->rear.z) : NAN;
}

// The difference of two angles within -pi..pi.
float angle_between(float a, float b) { return std::remainder(a - b, 2.0f * std::numbers::pi_v<float>); }

struct GoodsViews : DemoView {
  GoodsViews() {
    set_language(1);
    train = place("Demo_Goods", 300, kRoleDriven);
  }
  std::uint64_t train = 0;
  ViewerCamera camera;
};

TEST(CarViews, TheDefaultDistanceIsTheCarsLengthAndAHalfKeptTo15To50Metres) {
  GoodsViews g;
  ASSERT_NE(g.train, 0u);
  for (const auto& [length, distance] :
       {std::pair{10.0f, 15.0f}, {30.0f, 36.0f}, {50.0f, 50.0f}, {0.0f, 15.0f}}) {
    definition_of(*g.view, 0).length = length;
    g.view->car_views = {};
    g.view->cycle_car_view(g.camera);
    EXPECT_EQ(g.view->car_views.current(), 1);
    EXPECT_FLOAT_EQ(g.camera.distance, distance) << length;
    g.view->cycle_car_view(g.camera);
    g.view->cycle_car_view(g.camera);
  }
}

TEST(CarViews, ThreePressesGiveTheWholeCameraBackAndTheViewsDoNotFollow) {
  GoodsViews g;
  g.camera.yaw = 1.25f;
  g.camera.pitch = -0.5f;
  g.camera.distance = 33.0f;
  g.camera.target = {4.0f, 5.0f, 6.0f};
  g.camera.fly_position = {7.0f, 8.0f, 9.0f};
  g.camera.flying = true;
  g.camera.far = 123.0f;
  const ViewerCamera before = g.camera;
  g.view->cycle_car_view(g.camera);
  EXPECT_FALSE(g.view->following.camera_follows());
  EXPECT_FALSE(g.camera.flying);
  EXPECT_EQ(g.camera.far, 20000.0f);
  g.view->cycle_car_view(g.camera);
  EXPECT_EQ(g.view->car_views.current(), 2);
  g.view->cycle_car_view(g.camera);
  EXPECT_EQ(g.view->car_views.current(), 0);
  EXPECT_EQ(g.view->windows.message(), "normal view");
  EXPECT_EQ(g.camera.yaw, before.yaw);
  EXPECT_EQ(g.camera.pitch, before.pitch);
  EXPECT_EQ(g.camera.distance, before.distance);
  EXPECT_EQ(g.camera.target, before.target);
  EXPECT_EQ(g.camera.fly_position, before.fly_position);
  EXPECT_EQ(g.camera.flying, before.flying);
  EXPECT_EQ(g.camera.far, before.far);
}

TEST(CarViews, ACameraMovedBesideTheLastCarComesBackRelativeToItAfterTheTrainTurns) {
  GoodsViews g;
  TrainModel& view = *g.view;
  view.cycle_car_view(g.camera);
  view.cycle_car_view(g.camera);
  ASSERT_EQ(view.car_views.current(), 2);
  const float before = heading(view, 4);
  // The player turns and zooms the camera in the view from the last car.
  g.camera.yaw += 0.7f;
  g.camera.pitch = 0.45f;
  g.camera.distance = 22.0f;
  g.camera.zoom = 2.0f;
  const float offset = g.camera.yaw - before;
  view.cycle_car_view(g.camera);

  // The same train put back the other way about: its cars keep their ids and order.
  simulation::Train& train = *view.player_unit().train;
  const simulation::TrackTraveller rear = *train.rear();
  train.release_track();
  std::string error;
  ASSERT_TRUE(train.put_on_track(g.network.get(), rear.node, rear.offset, !rear.forward, &error)) << error;
  view.player_unit().reset_track_history();
  const float after = heading(view, 4);
  EXPECT_NEAR(std::abs(angle_between(after, before)), std::numbers::pi_v<float>, 1e-3f);

  view.cycle_car_view(g.camera);
  // The first car's default camera stands beside it whichever way the train faces.
  EXPECT_NEAR(angle_between(g.camera.yaw, heading(view, 0)), std::atan2(0.6f, 1.0f), 1e-4f);
  view.cycle_car_view(g.camera);
  EXPECT_NEAR(angle_between(g.camera.yaw, after), angle_between(offset, 0.0f), 1e-4f);
  EXPECT_FLOAT_EQ(g.camera.pitch, 0.45f);
  EXPECT_FLOAT_EQ(g.camera.distance, 22.0f);
  EXPECT_FLOAT_EQ(g.camera.zoom, 2.0f);
  EXPECT_EQ(view.windows.message(), "view from the last car");
}

TEST(CarViews, NoTrainNoViewAndThePlayersCarPoseIsTheUnswayedOne) {
  DemoView demo;
  ViewerCamera camera;
  camera.yaw = 0.3f;
  demo.view->cycle_car_view(camera);
  EXPECT_EQ(demo.view->car_views.current(), 0);
  EXPECT_EQ(camera.yaw, 0.3f);
  EXPECT_FALSE(demo.view->player_car_pose(0));

  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  const std::optional<glm::mat4> pose = demo.view->player_car_pose(4);
  ASSERT_TRUE(pose);
  EXPECT_EQ(*pose, demo.view->car_pose(demo.view->player_unit(), 4, false).model);
  EXPECT_FALSE(demo.view->player_car_pose(5));
}

}  // namespace
}  // namespace tarvelo::viewer
