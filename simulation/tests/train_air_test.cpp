// A train under the realistic air model: the driver's valve works the pipe, the distributors
// fill the cylinders and the shoes turn them into brake force.
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

using testing::make_engine;
using testing::make_wagon;
using testing::specs;
using testing::straight_line;

TEST(TrainAir, ServiceApplicationAndReleaseThroughThePipe) {
  const auto net = straight_line(10);
  auto engine = make_engine();
  engine.engine->main_reservoir_volume = 800;
  auto wagon = make_wagon(70000, 14);
  wagon.brakes.cylinder_pressure_for_max_force = 3.8f;
  Train t(specs({&engine, &wagon, &wagon, &wagon}), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  const auto h = make_keyboard_controller(t, 0);
  t.set_realistic_air(1);
  ASSERT_TRUE(t.scripted_air_active());
  for (int i = 0; i < 40; ++i) t.step();
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(t.cars()[i].brake_cylinder, 0) << i;

  h->valve_position = 5;
  for (int i = 0; i < 60; ++i) t.step();
  h->valve_position = 2;
  for (int i = 0; i < 200; ++i) t.step();
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_GT(t.cars()[i].brake_cylinder, 0.3f) << i;
    EXPECT_GT(t.state().distributors[i].ref, 0) << i;
  }
  EXPECT_GT(t.cars()[3].brake_force, 0);

  h->valve_position = 0;
  for (int i = 0; i < 2400; ++i) t.step();
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(t.cars()[i].brake_cylinder, 0) << i;
}

}  // namespace
}  // namespace tarvelo::simulation
