// The step's longitudinal dynamics against what physics demands of it: trains held by their
// brakes do not creep, free cars accelerate as gravity or traction says whatever the sub-step
// count, and a pulled train settles to one acceleration with each coupling carrying the cars
// behind it; a train standing against stretched couplings keeps them stretched as they are until
// its forces change.
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvelo::simulation {
namespace {

using testing::fixed_force;
using testing::make_engine;
using testing::make_wagon;
using testing::specs;
using testing::straight_line;

TEST(TrainDynamics, ABrakedTrainOnAGradeDoesNotCreep) {
  const auto net = straight_line(20, 0.01f);
  const auto wagon = make_wagon();
  auto cars = specs(wagon, 10);
  for (auto& c : cars) c.hand_brake = 1;
  Train train(cars, TrainSettings{});
  ASSERT_TRUE(train.put_on_track(net.get(), 2, 1000, true));
  take_train_events(train);
  const auto before = train.car_locations();
  size_t events = 0;
  for (int i = 0; i < 10000; ++i) {
    train.step();
    events += take_train_events(train).size();
  }
  const auto after = train.car_locations();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].node, before[i].node);
    EXPECT_NEAR(after[i].offset, before[i].offset, 1e-9) << "car " << i;
    EXPECT_EQ(train.cars()[i].speed, 0) << "car " << i;
  }
  EXPECT_EQ(events, 0u);
}

TEST(TrainDynamics, AFreeCarRunsDownAGradeAtTenTimesTheSineOfTheSlope) {
  const float slope = 0.01f;
  const auto net = straight_line(20, slope);
  const auto wagon = make_wagon();
  for (uint32_t n = 1; n <= 8; ++n) {
    TrainSettings settings;
    settings.coupler_substeps = n;
    Train train(specs(wagon, 1), settings);
    ASSERT_TRUE(train.put_on_track(net.get(), 2, 100, true));
    for (int i = 1; i <= 200; ++i) {
      train.step();
      const double expected = 10 * std::sin(train.cars()[0].slope) * 0.05 * i;
      ASSERT_NEAR(train.cars()[0].speed, expected, expected * 0.01) << n << " sub-steps, step " << i;
    }
  }
}

TEST(TrainDynamics, APulledTrainSettlesWithEachCouplingCarryingTheCarsBehindIt) {
  const auto net = straight_line(50);
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  for (uint32_t n : {1u, 4u, 8u}) {
    std::vector<const formats::WagonDefinition*> types{&engine};
    for (int i = 0; i < 10; ++i) types.push_back(&wagon);
    std::vector<Train::CarSpec> cars;
    for (const auto* t : types) cars.push_back({t, 0, 0, {}});
    TrainSettings settings;
    settings.coupler_substeps = n;
    Train train(cars, settings);
    ASSERT_TRUE(train.put_on_track(net.get(), 2, 500, true));
    const float force = 100000;
    train.set_controller(0, fixed_force(force));
    for (int i = 0; i < 600; ++i) train.step();
    const double total = train.total_mass();
    const double a = force / total;
    const auto forces = train.coupler_forces();
    double behind = total;
    for (size_t i = 0; i < train.cars().size(); ++i) {
      EXPECT_NEAR(train.cars()[i].acceleration, a, a * 0.01) << n << " sub-steps, car " << i;
      behind -= train.cars()[i].mass();
      if (i < forces.size()) {
        EXPECT_NEAR(forces[i], force * behind / total, force * behind / total * 0.01)
            << n << " sub-steps, coupling " << i;
      }
    }
  }
}

TEST(TrainDynamics, ATrainStandingAgainstStretchedCouplingsKeepsThemUntilItsForcesChange) {
  const auto net = straight_line(50);
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  std::vector<Train::CarSpec> cars{{&engine, 0, 0, {}}};
  for (int i = 0; i < 5; ++i) cars.push_back({&wagon, 0, 1, {}});
  Train train(cars, TrainSettings{});
  ASSERT_TRUE(train.put_on_track(net.get(), 2, 500, true));
  // The engine pulls harder than the first wagon's hand brake holds, less than all of them.
  train.set_controller(0, fixed_force(100000));
  // Until the couplings give the same forces and the engine stays put for ten steps: the cars
  // creep a little longer after their speeds read 0.
  for (int i = 0; i < 1200; ++i) train.step();
  int standing = 0;
  auto last = train.coupler_forces();
  auto last_place = train.car_locations()[0].offset;
  for (int i = 0; i < 40000 && standing < 10; ++i) {
    train.step();
    const auto now = train.coupler_forces();
    const double place = train.car_locations()[0].offset;
    standing = now == last && place == last_place ? standing + 1 : 0;
    last = now;
    last_place = place;
  }
  ASSERT_EQ(standing, 10);
  const auto stretched = train.coupler_forces();
  const auto places = train.car_locations();
  ASSERT_GT(stretched[0], 10000);
  for (int i = 0; i < 400; ++i) {
    train.step();
    ASSERT_EQ(train.coupler_forces(), stretched) << "step " << i;
    for (size_t k = 0; k < places.size(); ++k) {
      ASSERT_EQ(train.car_locations()[k].offset, places[k].offset) << "step " << i << ", car " << k;
      ASSERT_EQ(train.cars()[k].speed, 0) << "step " << i << ", car " << k;
    }
  }
  // Without the pull, the springs draw the engine back against the wagons.
  train.set_controller(0, fixed_force(0));
  for (int i = 0; i < 400; ++i) train.step();
  EXPECT_LT(std::fabs(train.coupler_forces()[0]), stretched[0] / 2);
  EXPECT_LT(train.car_locations()[0].offset, places[0].offset);
}

}  // namespace
}  // namespace tarvelo::simulation
