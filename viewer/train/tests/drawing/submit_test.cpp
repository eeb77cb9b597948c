// The train drawing through a recording sink: which cars are drawn, culled or kept as shadow
// casters, and the part overrides of wheels, bogies, pantographs, doors and end parts.
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "../frame/frame_fixture.h"
#include "recording_sink.h"

namespace tarvelo::viewer {
namespace {

using testing::Drawn;
using testing::RecordingSink;

struct DrawFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    v.frame(static_cast<float>(kStepSeconds));
  }
  glm::vec3 middle(std::size_t car) {
    return glm::vec3(v.view->car_pose(v.view->player_unit(), car, true).model[3]);
  }
  testing::FrameView v;
};

TEST_F(DrawFixture, DistanceCullingCountsTheRadiusAndOnlyTheHorizontal) {
  const std::size_t cars = v.view->player_unit().cars.size();
  RecordingSink all(15.0f);
  v.view->submit_to(all, TrainDrawView{});
  EXPECT_EQ(all.drawn.size(), cars);  // culling off: every car

  struct Case {
    float radius;
    bool drawn;
  } cases[] = {{15.0f, true}, {5.0f, false}};
  for (const Case& c : cases) {
    TrainDrawView view;
    view.draw_distance = 1800.0f;
    view.eye = middle(0) + glm::vec3(1810.0f, 500.0f, 0.0f);
    RecordingSink sink(c.radius);
    v.view->submit_to(sink, view);
    const bool car0 = std::any_of(sink.drawn.begin(), sink.drawn.end(), [&](const Drawn& d) {
      return glm::length(glm::vec3(d.placement[3]) - middle(0)) < 0.01f;
    });
    EXPECT_EQ(car0, c.drawn) << c.radius;
  }
}

TEST_F(DrawFixture, CarsOutsideTheFrustumAreShadowCastersOnlyWhileNear) {
  // A plane that nothing lies in front of.
  renderer::FrustumPlanes nowhere;
  nowhere.fill(glm::vec4(0.0f, 1.0f, 0.0f, -1.0e6f));
  TrainDrawView view;
  view.frustum = &nowhere;
  view.eye = middle(0);
  view.shadow_distance = 200.0f;
  RecordingSink near(5.0f);
  v.view->submit_to(near, view);
  ASSERT_EQ(near.drawn.size(), v.view->player_unit().cars.size());
  for (const Drawn& d : near.drawn) {
    EXPECT_TRUE(d.shadow_only);
    EXPECT_TRUE(d.parts.empty());
  }
  view.shadow_distance = 0.0f;
  RecordingSink none(5.0f);
  v.view->submit_to(none, view);
  EXPECT_TRUE(none.drawn.empty());

  // The car the engineer sits in is never culled.
  v.view->engineer.sit(0);
  v.view->cabs.set_driven_car_for_tests(0);
  RecordingSink cab(5.0f);
  v.view->submit_to(cab, view);
  ASSERT_EQ(cab.drawn.size(), 1u);
  EXPECT_FALSE(cab.drawn[0].shadow_only);
}

TEST_F(DrawFixture, PartsAreTurnedPosedOrHiddenByTheCarsState) {
  ViewCar& car = v.view->player_unit().cars[1];
  CarShapeDetails& d = car.details;
  d.wheels = {{10, glm::mat4(1.0f), false}};
  d.bogies = {{20, true, std::nullopt}, {21, false, std::nullopt}};
  d.pantographs = {{30, 1}};
  d.pantograph_animation = {0.75f};
  d.doors = {{.node = 40, .opening = 0.5f, .last_frame = 2.0f}, {.node = 41, .opening = 1.0f}};
  d.drags = {{50, 0}, {51, 1}};
  v.view->player_unit().train->set_car_flags(1, 3, 0x01, true);
  v.view->player_unit().current_distances[1] = v.view->player_unit().previous_distances[1] = 1.0;

  const auto parts_of_car1 = [&](bool flipped, float frames) {
    car.flipped = flipped;
    d.pantograph_frames = static_cast<std::int32_t>(frames);
    RecordingSink sink(5.0f);
    v.view->submit_to(sink, TrainDrawView{});
    std::map<std::int32_t, renderer::PartOverride> parts;
    for (const renderer::PartOverride& o : sink.drawn.at(1).parts) parts[o.part] = o;
    return parts;
  };
  auto parts = parts_of_car1(false, 4.0f);
  EXPECT_EQ(parts.at(10).frame, -1.0f);
  EXPECT_FLOAT_EQ(parts.at(30).frame, 0.75f);
  EXPECT_FLOAT_EQ(parts.at(40).frame, 1.0f);
  EXPECT_FALSE(parts.contains(41));  // a door without key frames
  EXPECT_TRUE(parts.at(50).hidden);  // its bit (2) is not set
  EXPECT_FALSE(parts.contains(51));  // its bit (1) is: left as it is
  // On straight track the bogies stand in line with the body.
  EXPECT_NEAR(parts.at(20).matrix[0][0], 1.0f, 1e-5);

  const float wheel_sin = parts.at(10).matrix[1][2];
  auto flipped = parts_of_car1(true, 1.0f);
  EXPECT_NEAR(flipped.at(10).matrix[1][2], -wheel_sin, 1e-5);  // the other way round
  EXPECT_FALSE(flipped.contains(30));                          // a single pantograph frame: no override
  EXPECT_FALSE(flipped.contains(50));                          // ends swap with the car
  EXPECT_TRUE(flipped.at(51).hidden);
}

}  // namespace
}  // namespace tarvelo::viewer
