// The driver's handle settings for given targets, on a train of one car that stands or rolls.
#include "tarvelo/tools/path_driver.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tarvelo::tools {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct OneCar {
  formats::WagonDefinition wagon;
  std::unique_ptr<simulation::Train> train;
  PathDriver driver;

  explicit OneCar(float speed = 0) {
    wagon.mass = 60000;
    wagon.derail_rail_force = 240000;
    wagon.length = 20;
    train = std::make_unique<simulation::Train>(std::vector<simulation::Train::CarSpec>{{&wagon, 0, 0, {}}},
                                                simulation::TrainSettings{});
    if (speed != 0) train->add_speed(speed);
    driver.handles = std::make_shared<simulation::DriverHandles>();
  }
  simulation::DriverHandles& h() { return *driver.handles; }
};

PathTarget free_line() { return PathTarget{kInf, -1, -1, 0, 1, false}; }

TEST(PathDriver, AimsBelowWhatTheTargetAllows) {
  OneCar car;
  car.driver.step(0.05, *car.train, free_line());
  EXPECT_FLOAT_EQ(car.driver.aimed_speed, 21.0f);  // no limit: 22 m/s less 1
  EXPECT_EQ(car.h().reverser, 1);                  // set while standing, before power
  EXPECT_FLOAT_EQ(car.h().independent, 0.0f);

  PathTarget stop = free_line();
  stop.stop_distance = 8;  // the driver stands 8 m short of it
  car.driver.step(0.05, *car.train, stop);
  EXPECT_FLOAT_EQ(car.driver.aimed_speed, 0.0f);
  EXPECT_EQ(car.h().notch, 0u);
  EXPECT_FLOAT_EQ(car.h().independent, 3.0f);

  PathTarget held = free_line();
  held.hold = true;
  OneCar other;
  other.driver.step(0.05, *other.train, held);
  EXPECT_FLOAT_EQ(other.driver.aimed_speed, 0.0f);
}

TEST(PathDriver, EmergencyOnlyWellPastTheStopAndFast) {
  struct Case {
    float speed;
    double stop;
    bool emergency;
  };
  for (const Case c :
       {Case{5, -7.5, true}, Case{5, -6.5, false}, Case{2.5, -20, false}, Case{3.5, -20, true}}) {
    OneCar car(c.speed);
    PathTarget t = free_line();
    t.stop_distance = c.stop;
    car.driver.step(0.05, *car.train, t);
    EXPECT_EQ(car.h().valve_position == 6, c.emergency) << c.speed << " m/s, stop " << c.stop;
  }
}

TEST(PathDriver, NotchesRiseEveryHalfSecondAndFallEveryThreeTenths) {
  OneCar car;
  car.h().notch_count = 20;
  int rises = 0;
  for (int i = 0; i < 40; ++i) {  // 2 s
    const uint32_t before = car.h().notch;
    car.driver.step(0.05, *car.train, free_line());
    rises += car.h().notch > before;
    EXPECT_LE(car.h().notch, before + 1);
  }
  EXPECT_EQ(rises, 4);  // at 0, 0.5, 1.0 and 1.5 s

  OneCar fast(12);
  fast.h().notch = 10;
  fast.h().reverser = 1;
  PathTarget t = free_line();
  t.limit_now = 12;  // aims at 11: an excess of 1 drops notches
  int falls = 0;
  for (int i = 0; i < 12; ++i) {  // 0.6 s
    const uint32_t before = fast.h().notch;
    fast.driver.step(0.05, *fast.train, t);
    falls += fast.h().notch < before;
  }
  EXPECT_EQ(falls, 2);  // at 0 and 0.3 s
}

TEST(PathDriver, BrakesAheadOfWhatTheWayAsksAndHoldsWhileItIsNeeded) {
  struct Case {
    const char* name;
    float speed;
    PathTarget target;
    float brake_target;  // of an application made before, 5 for none
    bool brakes;         // the driver's valve applies or holds, power is off
  };
  // 20 m/s with 11.1 m/s due in 500 m: the curve still allows 21.3 m/s, but the way asks for
  // 0.32 m/s^2 once the air acts, so the brakes go on before the train runs over its aimed speed.
  const PathTarget lower_limit{kInf, 27.8f, 11.1f, 500, 1, false};
  const PathTarget far_limit{kInf, 27.8f, 11.1f, 900, 1, false};
  // 60 m before the end of the way at 6 m/s the stop asks for 0.45 m/s^2: an application is kept
  // (and deepened) although the train is only just above its aimed speed; at 2 m/s it asks for
  // 0.04 m/s^2 and the application, which would stand the train far short, is released.
  const PathTarget stop{60, -1, -1, 0, 1, false};
  for (const Case c :
       {Case{"lower limit ahead", 20, lower_limit, 5, true}, Case{"limit far ahead", 20, far_limit, 5, false},
        Case{"stop still needs the brake", 6, stop, 3.9f, true},
        Case{"brake would stop it short", 2, stop, 3.9f, false}}) {
    OneCar car(c.speed);
    car.h().reverser = 1;
    car.h().notch = 4;
    car.h().equalising = c.brake_target;
    car.driver.brake_target = c.brake_target;
    car.driver.step(0.05, *car.train, c.target);
    EXPECT_EQ(car.h().valve_position != 1, c.brakes) << c.name;
    if (c.brakes) {
      EXPECT_EQ(car.h().notch, 0u) << c.name;
    }
  }
}

TEST(PathDriver, CurveSpeedFromTheWeakestCar) {
  OneCar car;
  // ratio 240000 / 60000 = 4: 0.85 sqrt(4 x 400) = 34 m/s.
  EXPECT_NEAR(curve_speed_limit(*car.train, 400), 34.0, 1e-9);
  EXPECT_TRUE(std::isinf(curve_speed_limit(*car.train, 0)));
  car.wagon.derail_rail_force = 0;  // no car gives a ratio
  EXPECT_TRUE(std::isinf(curve_speed_limit(*car.train, 400)));
}

}  // namespace
}  // namespace tarvelo::tools
