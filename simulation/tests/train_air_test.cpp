// A train under the realistic air model: the driver's valve works the pipe, the distributors
// fill the cylinders and the shoes turn them into brake force; the charging pipe shares the main
// reservoirs, and the release handle and the valves act after the scripts.
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;
using testing::FixedOutputs;
using testing::make_engine;
using testing::make_wagon;
using testing::specs;
using testing::straight_line;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Pipe 5, charging pipe 5, the given cylinder, auxiliary reservoir and control chamber 4.8, and
// the given main reservoir.
Train::DllBrakeOutputs pressures(float cylinder, float main_reservoir = 0) {
  return {5, 5, cylinder, 4.8f, 4.8f, main_reservoir};
}

std::unique_ptr<LocomotiveController> outputs_with(void (*set)(ControllerOutputs&)) {
  ControllerOutputs out;
  set(out);
  return std::make_unique<FixedOutputs>(out);
}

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

TEST(TrainAir, TheChargingPipeSharesTheMainReservoirsOfARun) {
  const auto net = straight_line(10);
  struct Case {
    const char* name;
    float volume_a, volume_b;  // the engines' file values (cubic feet up to 100, then litres)
    int middle;                // 0 none, 1 a twin-pipe wagon, 2 a single-pipe wagon
    bool b_twin = true;
    bool disconnected = false;  // the charging pipe at the first engine's rear
    uint8_t realistic = 1;
    float a = 7, b = 7;  // the main reservoirs after one step, from 8 and 6 atm
  };
  const Case cases[] = {
      {"equal volumes", 0.8f, 0.8f, 0},
      {"over a twin-pipe wagon", 0.8f, 0.8f, 1},
      {"weighted by volume", 800, 400, 0, true, false, 1, 22.0f / 3, 22.0f / 3},
      {"a single-pipe wagon between", 0.8f, 0.8f, 2, true, false, 1, 8, 6},
      {"a single-pipe engine", 0.8f, 0.8f, 0, false, false, 1, 8, 6},
      {"hose disconnected", 0.8f, 0.8f, 0, true, true, 1, 8, 6},
      {"the built-in distributor", 0.8f, 0.8f, 0, true, false, 0, 8, 6},
      // A volume that is no sound number holds no air: that engine takes the pressure of the run.
      {"a negative volume", 0.8f, -5, 0, true, false, 1, 8, 8},
      {"no number", 0.8f, kNan, 0, true, false, 1, 8, 8},
      {"an infinite volume", kInf, 0.8f, 0, true, false, 1, 6, 6},
      {"no volume in the run", -1, kNan, 0, true, false, 1, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = make_engine();
    auto b = make_engine();
    auto twin = make_wagon();
    auto single = make_wagon();
    a.engine->main_reservoir_volume = c.volume_a;
    b.engine->main_reservoir_volume = c.volume_b;
    a.brakes.system = twin.brakes.system = formats::BrakeEquipment::air_twin_pipe;
    b.brakes.system =
        c.b_twin ? formats::BrakeEquipment::air_twin_pipe : formats::BrakeEquipment::air_single_pipe;
    std::vector<const formats::WagonDefinition*> cars{&a};
    if (c.middle == 1) cars.push_back(&twin);
    if (c.middle == 2) cars.push_back(&single);
    cars.push_back(&b);
    std::vector<Train::CarSpec> list;
    for (const auto* w : cars) list.push_back({w, 0, 0, {}});
    Train t(list, TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_realistic_air(c.realistic);
    if (c.disconnected) t.set_car_flags(0, 0, kChargingRear, true);
    const size_t last = cars.size() - 1;
    t.apply_dll_brake_outputs(0, pressures(0, 8));
    t.apply_dll_brake_outputs(last, pressures(0, 6));
    t.step();
    EXPECT_NEAR(t.cars()[0].main_reservoir, c.a, 1e-5);
    EXPECT_NEAR(t.cars()[last].main_reservoir, c.b, 1e-5);
  }
}

// One carriage of 40 t with cast-iron shoes, 60 kN of brake force at 4 atm and a 40 kN hand
// brake, braking for one step at a given speed on dry rails.
TEST(TrainAir, ShoeForcesFollowTheCylinderTheHandBrakeAndTheLimit) {
  const auto net = straight_line(10);
  struct Case {
    const char* name;
    float kmh, cylinder, hand_brake;
    float tarv = 0;
    bool limit = false;
    float force;  // N over both bogies
  };
  // Cast iron under its nominal force grips 9/7 times as well at 20 km/h as at 40 km/h; under half
  // that force, 1.2948 times as well at 40 km/h. The limit holds a bogie to 0.077 x its weight.
  const Case cases[] = {
      {"full brake at 40 km/h", 40, 4, 0, 0, false, 60000},
      {"full brake at 20 km/h", 20, 4, 0, 0, false, 60000 * 9.0f / 7},
      {"half the cylinder", 40, 2, 0, 0, false, 30000 * 1.29484f},
      {"the wagon's own brake force", 40, 4, 0, 80000, false, 80000},
      {"limited", 40, 4, 0, 0, true, 2 * 0.077f * 200000},
      {"own force, not limited", 40, 4, 0, 80000, true, 80000},
      {"hand brake at 20 km/h", 20, 0, 1, 0, false, 40000 * 9.0f / 7},
      {"half the hand brake", 40, 0, 0.5f, 0, false, 20000 * 1.29484f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = make_wagon(40000, 14);
    w.type = formats::WagonType::carriage;
    w.brakes.shoe_kind = formats::BrakeShoeKind::cast_iron;
    w.brakes.max_brake_force = 60000;
    w.brakes.max_hand_brake_force = 40000;
    w.brakes.cylinder_pressure_for_max_force = 4;
    w.brakes.tarv_brake_force = c.tarv;
    TrainSettings settings;
    settings.limit_brake_force = c.limit;
    Train t(specs(w, 1), settings);
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_realistic_air(1);
    t.apply_dll_brake_outputs(0, pressures(c.cylinder));
    t.set_hand_brake(0, c.hand_brake);
    t.add_speed(c.kmh / 3.6f);
    t.step();
    EXPECT_NEAR(t.cars()[0].brake_force, c.force, c.force * 2e-5);
    EXPECT_FALSE(t.cars()[0].shoes[0].sliding);
  }
}

// An engine whose shoes press far beyond what the rails give slides from the first step and brakes
// with three quarters of the adhesion limit, which sanding raises to at most 1.15.
TEST(TrainAir, SandingRaisesTheAdhesionLimitOfASlidingEngine) {
  const auto net = straight_line(10);
  struct Case {
    uint8_t rails;
    bool sanding;
    float limit;
  };
  const Case cases[] = {
      {1, true, 1.15f}, {2, true, 0.65f * 1.25f}, {4, true, 0.35f * 1.25f}, {1, false, 1}, {2, false, 0.65f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rails) + (c.sanding ? " sanding" : ""));
    auto engine = make_engine(60000, 16);
    engine.brakes.max_brake_force = 5e6f;
    TrainSettings settings;
    settings.rail_condition = c.rails;
    Train t(specs(engine, 1), settings);
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_controller(0, c.sanding ? outputs_with([](ControllerOutputs& o) { o.sanding = true; })
                                  : outputs_with([](ControllerOutputs&) {}));
    t.set_realistic_air(1);
    t.apply_dll_brake_outputs(0, pressures(4.36f));
    t.add_speed(40 / 3.6f);
    t.step();
    ASSERT_TRUE(t.cars()[0].shoes[0].sliding && t.cars()[0].shoes[1].sliding);
    // Dry treads win back 30 % of what the rails lose; the grip falls with speed.
    const double grip = (0.3 + 0.7 * c.limit) * (7.5 / 84 + 0.161) * 300000;
    EXPECT_NEAR(t.cars()[0].brake_force, 2 * 0.75 * grip, grip * 1e-4);
  }
}

TEST(TrainAir, SkidDistanceGrowsWhileABogieSlides) {
  const auto net = straight_line(10);
  const auto wagon = make_wagon(40000, 14);  // 200 kN of brake force on 40 t slides
  auto unbraked = make_wagon(40000, 14);
  unbraked.brakes.max_brake_force = unbraked.brakes.max_hand_brake_force = 0;
  Train t(specs({&wagon, &unbraked}), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.set_realistic_air(1);
  t.apply_dll_brake_outputs(0, {3.6f, 0, 4.36f, 4.36f, 4.8f, 0});
  t.apply_dll_brake_outputs(1, pressures(0));
  t.add_speed(15);
  int sliding_steps = 0;
  for (int i = 0; i < 600; ++i) {
    const float speed = t.cars()[0].speed;
    const float before = t.cars()[0].skid_distance;
    t.step();
    const auto& c = t.cars()[0];
    const bool slides = c.shoes[0].sliding || c.shoes[1].sliding;
    sliding_steps += slides;
    EXPECT_NEAR(c.skid_distance - before, slides ? std::fabs(speed) * 0.05f : 0.0f, 1e-5) << i;
    EXPECT_EQ(t.cars()[1].skid_distance, 0) << i;
  }
  EXPECT_GT(sliding_steps, 10);
  EXPECT_EQ(t.cars()[0].speed, 0);
  EXPECT_GT(t.cars()[0].skid_distance, 5);
}

// The train's warm flag, which the smoke pass goes by, is what its shoes are after every step: it
// rises as braking heats wooden shoes to charring, falls once they have cooled below it, and a
// part cut off keeps it.
TEST(TrainAir, ShoesAreWarmWhileSomeBogieIsAtCharringOrAlight) {
  const auto net = straight_line(10);
  auto w = make_wagon(400000, 14);
  w.brakes.shoe_kind = formats::BrakeShoeKind::wood;
  w.brakes.max_brake_force = 60000;
  w.brakes.cylinder_pressure_for_max_force = 4;
  Train t(specs(w, 2), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.set_realistic_air(1);
  t.add_speed(30);
  const auto warm = [&] {
    for (const auto& car : t.cars())
      for (const BogieShoes& s : car.shoes)
        if (s.on_fire || s.temperature >= kShoesCharFrom) return true;
    return false;
  };
  EXPECT_FALSE(t.shoes_warm());
  bool released = false, was_warm = false, cooled = false;
  for (int i = 0; i < 3000 && !cooled; ++i) {
    released = released || t.cars()[0].shoes[0].temperature >= 300;
    for (uint64_t car = 0; car < 2; ++car) t.apply_dll_brake_outputs(car, pressures(released ? 0 : 4));
    t.step();
    ASSERT_EQ(t.shoes_warm(), warm()) << "step " << i;
    for (uint32_t key : t.warm_shoes())
      ASSERT_TRUE(is_warm(t.cars()[key / 2].shoes[key % 2])) << "step " << i;
    was_warm = was_warm || warm();
    cooled = was_warm && !warm();
  }
  EXPECT_TRUE(cooled) << "the shoes never charred and cooled again";

  BogieShoes alight;
  alight.on_fire = true;
  t.set_shoe_state(1, 0, alight);
  EXPECT_TRUE(t.shoes_warm());
  const std::unique_ptr<Train> tail = t.split(1, false, false);
  ASSERT_TRUE(tail);
  EXPECT_TRUE(tail->shoes_warm());
  // The alight bogie went with the tail, now its first car.
  EXPECT_EQ(std::vector<uint32_t>(tail->warm_shoes().begin(), tail->warm_shoes().end()),
            std::vector<uint32_t>{0});
  BogieShoes cold;
  tail->set_shoe_state(0, 0, cold);
  EXPECT_FALSE(tail->shoes_warm());
}

// Each case against the same train without it: after the scripts the release handle lowers the
// engine's cylinder, the emergency valve the pipe and the release valve the cylinder. A release
// rate that is no sound number releases nothing, in either air model and for the independent brake.
TEST(TrainAir, TheReleaseHandleAndTheValvesActAfterTheScripts) {
  const auto net = straight_line(10);
  using Outputs = void (*)(ControllerOutputs&);
  const Outputs release = [](ControllerOutputs& o) { o.release_brake = true; };
  const Outputs independent = [](ControllerOutputs& o) { o.release_independent = true; };
  struct Case {
    const char* name;
    float release_rate;
    Outputs outputs;
    uint8_t valves;
    float cylinder_drop, pipe_drop;
    uint8_t realistic = 1;
  };
  const Case cases[] = {
      {"release handle", 0.13f, release, 0, 0.13f * 0.05f, 0},
      {"a negative release rate", -0.13f, release, 0, 0, 0},
      {"a release rate of no number", kNan, release, 0, 0, 0},
      {"an infinite release rate", kInf, release, 0, 0, 0},
      {"emergency valve", 0.13f, nullptr, kEmergencyValve, 0, 0.9f},
      {"release valve", 0.13f, nullptr, kReleaseValve, 0.025f, 0},
      {"built-in: release handle", 0.13f, release, 0, 0.13f * 0.05f, 0, 0},
      {"built-in: a negative release rate", -0.13f, release, 0, 0, 0, 0},
      {"built-in: an infinite release rate", kInf, release, 0, 0, 0, 0},
      // The independent cylinder starts empty: a negative rate would fill it.
      {"independent: a negative release rate", -0.13f, independent, 0, 0, 0},
  };
  auto run = [&](const Case& c, bool with) {
    auto engine = make_engine();
    engine.brakes.max_release_rate = c.release_rate;
    Train t(specs(engine, 1), TrainSettings{});
    EXPECT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_controller(0, outputs_with(with && c.outputs ? c.outputs : [](ControllerOutputs&) {}));
    t.set_realistic_air(c.realistic);
    t.apply_dll_brake_outputs(0, {3.5f, 0, 1.5f, 4.8f, 4.8f, 8});
    if (with && c.valves) t.set_car_flags(0, 2, c.valves, true);
    t.step();
    const auto& car = t.cars()[0];
    return std::array{car.brake_cylinder, car.brake_pipe, car.independent_cylinder};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto with = run(c, true);
    const auto plain = run(c, false);
    ASSERT_GT(plain[0], 0.1f);
    ASSERT_GT(plain[1], 1);
    EXPECT_NEAR(plain[0] - with[0], c.cylinder_drop, 1e-6);
    EXPECT_NEAR(plain[1] - with[1], c.pipe_drop, 1e-6);
    EXPECT_EQ(with[2], 0);
  }
}

}  // namespace
}  // namespace tarvelo::simulation
