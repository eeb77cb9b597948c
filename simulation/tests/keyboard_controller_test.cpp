// The keyboard controller's traction, compressor governor and driver's brake valve, and how
// make_keyboard_controller hands one set of handles to every locomotive of a train.
#include "tarvelo/simulation/trains/keyboard_controller.h"

#include "tarvelo/simulation/brakes/driver_brake_valve.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

using testing::make_engine;
using testing::make_wagon;
using testing::specs;

// One 0.05 s step of a fresh controller, so no compressor or brake valve state carries over from
// one traction case to the next.
ControllerOutputs drive(const formats::WagonDefinition& w, DriverHandles handles, float speed,
                        bool flipped = false, float main_reservoir = 8.5f) {
  KeyboardController c(std::make_shared<DriverHandles>(handles), true);
  LocomotiveInputs in;
  in.wagon = &w;
  in.speed = speed;
  in.flipped = flipped;
  in.brake_pipe = 5;
  in.main_reservoir = main_reservoir;
  ControllerOutputs out;
  c.update(0.05f, in, out);
  return out;
}

TEST(KeyboardController, TractionFollowsNotchReverserPowerAndAdhesion) {
  const auto engine = make_engine();  // 900 kW, 180 kN, 22.2 m/s
  auto bare = make_engine();
  // With all three figures at 0 the built-in ones apply: 3 MW at 10 m/s is 300 kN and at 60 m/s 50
  // kN. The zero top speed does not cut the force at either speed.
  bare.engine->max_force = bare.engine->max_power = bare.engine->max_velocity = 0;
  auto electric = make_engine();
  electric.engine->type = 0;
  auto grippy = make_engine();
  // Both results stay below the engine's 180 kN, so adhesion is what limits these cases and not
  // the engine.
  grippy.adhesion = {0, 0.1f, 2, 0};  // 60 t x 10 x 0.1 x 0.9 = 54 kN, twice that on sand
  DriverHandles full;
  full.notch = full.notch_count;
  full.reverser = 1;
  // Changes a copy of the full-power handles, so each case differs from `full` only in what its
  // lambda sets.
  auto with = [&](auto change) {
    DriverHandles h = full;
    change(h);
    return h;
  };
  struct Case {
    const char* what;
    // A reference, so the cases see the wagons as they are when the loop runs; the electric engine
    // gets its line voltages only after it.
    const formats::WagonDefinition& wagon;
    DriverHandles handles;
    // In m/s. From rest the force limit decides, since even at 0.5 m/s 900 kW would allow 1.8 MN;
    // at 10 m/s the power allows 900000 / 10 = 90000 N.
    float speed;
    bool flipped;
    // Newtons in the locomotive's own direction, not the train's: a flipped engine with the
    // reverser forward gives a negative force.
    float force;
  } cases[] = {
      {"standing start: 0.5 m/s at most", engine, full, 0, false, 180000},
      {"a quarter notch", engine, with([](DriverHandles& h) {
         // The force grows in proportion to the notch: 25 / 100 of 180 kN is 45 kN.
         h.notch = 25;
         h.notch_count = 100;
       }),
       0, false, 45000},
      {"notch past the count is full", engine, with([](DriverHandles& h) { h.notch = 40; }), 0, false,
       180000},
      {"power limit", engine, full, 10, false, 90000},
      {"over its top speed", engine, full, 23, false, 0},
      {"reverser back", engine, with([](DriverHandles& h) { h.reverser = -3; }), 0, false, -180000},
      {"flipped, reverser forward", engine, full, 0, true, -180000},
      {"neutral", engine, with([](DriverHandles& h) { h.reverser = 0; }), 0, false, 0},
      {"notch 0", engine, with([](DriverHandles& h) { h.notch = 0; }), 0, false, 0},
      {"emergency position", engine, with([](DriverHandles& h) { h.valve_position = 6; }), 0, false, 0},
      {"no force or power given: 300 kN", bare, full, 10, false, 300000},
      {"no force or power given: 3 MW", bare, full, 60, false, 50000},
      {"adhesion", grippy, full, 0, false, 54000},
      {"sand", grippy, with([](DriverHandles& h) { h.sanding = true; }), 0, false, 108000},
      {"electric, no electrification simulated", electric, full, 0, false, 180000},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(drive(c.wagon, c.handles, c.speed, c.flipped).force, c.force, 0.5) << c.what;
  }
  // An electric engine without a line it takes produces nothing.
  electric.engine->line_voltages = {{{2500, 4000, 0, 0}}};
  // One controller serves all four supplies, so traction has to come back in the last case after
  // two without any.
  KeyboardController c(std::make_shared<DriverHandles>(full), true);
  LocomotiveInputs in;
  in.wagon = &electric;
  in.main_reservoir = 8;
  // Supply, voltage, force: 3000 V lies within the 2500 to 4000 V the engine takes and 1500 V does
  // not. A supply of 0 gives nothing even at the right voltage, while a negative one means no
  // electrification is simulated and the voltage is ignored.
  for (const auto& [supply, voltage, force] : {std::tuple{1.0f, 3000.0f, 180000.0f},
                                               {1.0f, 1500.0f, 0.0f},
                                               {0.0f, 3000.0f, 0.0f},
                                               {-1.0f, 0.0f, 180000.0f}}) {
    in.line_supply = supply;
    in.line_voltage = voltage;
    ControllerOutputs out;
    c.update(0.05f, in, out);
    EXPECT_EQ(out.force, force) << supply << " " << voltage;
  }
}

// The governor remembers whether it is charging: it starts below 7.5, runs on until 9 is passed,
// then rests until the pressure is below 7.5 again.
TEST(KeyboardController, TheGovernorChargesFromBelow7AndAHalfTo9) {
  const auto engine = make_engine();
  // Kept outside the loop, because the charging state must live from step to step.
  KeyboardController c(std::make_shared<DriverHandles>(), true);
  LocomotiveInputs in;
  in.wagon = &engine;
  // The order matters: 8.0 gives 0 at first, 0.05 after the drop to 7.4, and 0 again once 9.1 has
  // switched the compressor off.
  const std::pair<float, float> steps[] = {{8.0f, 0}, {7.4f, 0.05f}, {8.0f, 0.05f}, {8.9f, 0.05f},
                                           {9.1f, 0}, {8.0f, 0},     {7.49f, 0.05f}};
  for (const auto& [reservoir, rate] : steps) {
    in.main_reservoir = reservoir;
    // Fresh outputs each step, so a rate seen here was written by this step and is not left from
    // the one before.
    ControllerOutputs out;
    c.update(0.05f, in, out);
    EXPECT_EQ(out.compressor_rate, rate) << reservoir;
  }
  in.scripted_air = true;
  // Called directly, the governor takes its charging state from the caller. Already on at 8,
  // between the two limits, it keeps charging, here at about 3.89.
  bool on = true;
  in.main_reservoir = 8;
  EXPECT_NEAR(compressor_governor(on, in), 0.088f / (0.8f * 0.0283f), 1e-4) << "cubic feet";
}

TEST(KeyboardController, OneSetOfHandlesDrivesEveryLocomotive) {
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  // Without any locomotive there is nothing to drive, and no handles come back.
  Train none(specs(wagon, 2), TrainSettings{});
  EXPECT_FALSE(make_keyboard_controller(none, 0));
  auto notched = engine;
  notched.engine->throttle_notches = 8;
  // Cars 0 and 2 are wagons, car 1 is the eight-notch engine and car 3 the plain one.
  Train t(specs({&wagon, &notched, &wagon, &engine}), TrainSettings{});
  // Car 2 is a wagon, so the driven locomotive becomes car 1, which also settles the notch count.
  const auto handles = make_keyboard_controller(t, 2);
  ASSERT_TRUE(handles);
  EXPECT_EQ(handles->notch_count, 8u) << "the driven engine's notches";
  EXPECT_EQ(handles->valve_position, 1);
  EXPECT_EQ(handles->running_pressure, 5.0f);
  // Controllers are held per car behind a base type, so the cast shows both that one is there and
  // that it is the keyboard's.
  const auto* first = dynamic_cast<const KeyboardController*>(t.state().controllers[1].get());
  const auto* second = dynamic_cast<const KeyboardController*>(t.state().controllers[3].get());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->driven()) << "a wagon's index drives the first locomotive";
  EXPECT_FALSE(second->driven());
  EXPECT_FALSE(t.state().controllers[0] || t.state().controllers[2]);
  // Asking again with a locomotive's own index drives that one. Its controller is looked up anew,
  // as `second` need not outlive the call.
  EXPECT_TRUE(make_keyboard_controller(t, 3));
  EXPECT_TRUE(dynamic_cast<const KeyboardController*>(t.state().controllers[3].get())->driven());
}

TEST(KeyboardController, AFlippedLocomotivePullsTowardsTheHead) {
  const auto net = testing::straight_line(10);
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  // The engine is the flipped car, with an ordinary wagon behind it.
  Train t({{&engine, 1, 0, {}}, {&wagon, 0, 0, {}}}, TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  const auto h = make_keyboard_controller(t, 0);
  h->notch = h->notch_count;
  h->reverser = 1;
  t.step();
  // Traction and speed are counted along the train and so are positive, while the controller's own
  // output is negative; the train turns the sign for a flipped car.
  EXPECT_GT(t.cars()[0].traction, 0);
  EXPECT_GT(t.cars()[0].speed, 0);
  EXPECT_LT(t.car_outputs(0)->force, 0);
  // The train has cars 0 and 1 only, and an index past them has no outputs.
  EXPECT_FALSE(t.car_outputs(2));
}

TEST(DriverBrakeValve, EachPositionMovesTheReservoirAndThePipe) {
  struct Case {
    const char* what;
    // An index and not the numeral: VE is 4, V is 5 and VI is 6. At 7, past the last, reservoir
    // and demand stay as they are and the rate is 0.
    uint8_t position;
    // Equalising reservoir pressure, then the EP demand, as they stand before the step.
    DriverValveState state;
    // In order: brake pipe, supply reservoir, cylinder and set pressure, then three switches, of
    // which the first is off for the simpler model and the second turns EP on.
    DriverValveInputs in;
    // Expected after the step. A demand of -1 means none is given; with EP, V and VE raise it by
    // 0.025 a step, up to 6, so 1 becomes 1.025 and 5.99 ends at 6.
    float equalising, rate, demand;
    bool emergency;
  } cases[] = {
      {"I charges",
       0,
       {4.9f, 0},
       {4.0f, 8, 0, 5, false, false, false},
       4.9125f,
       (4.9125f - 4) / 1.8f,
       -1,
       false},
      {"II holds the set pressure", 1, {5, 0}, {5, 8, 0, 5, true, false, false}, 5, 0, -1, false},
      {"II overcharges the simpler model with the cylinder applied",
       1,
       {5, 0},
       {5, 8, 1, 5, false, false, false},
       5 + (0.15f - 0.003f) * 0.05f,
       0,
       -1,
       false},
      {"II drains an overcharge",
       1,
       {5.5f, 0},
       {5, 8, 0, 5, true, false, false},
       5.5f - 0.002f * 0.05f,
       (5.5f - 0.0001f - 5) / 1.8f,
       -1,
       false},
      {"II vents a pipe above the reservoir",
       1,
       {5, 0},
       {5.3f, 8, 0, 5, true, false, false},
       5,
       -0.3f,
       -1,
       false},
      {"III loses slowly above the pipe",
       2,
       {5, 0},
       {4.5f, 8, 0, 5, true, false, false},
       5,
       -0.005f,
       -1,
       false},
      {"III follows a pipe above the reservoir",
       2,
       {4, 0},
       {5, 8, 0, 5, true, false, false},
       4,
       -0.5f,
       -1,
       false},
      {"IV feeds", 3, {5, 0}, {4.5f, 8, 0, 5, true, false, false}, 5, 0.05f, -1, false},
      {"V vents at a fixed rate", 5, {5, 0}, {5, 8, 0, 5, true, false, false}, 4.99f, -0.25f, -1, false},
      {"V never below 0", 5, {0.005f, 0}, {5, 8, 0, 5, true, false, false}, 0, -0.25f, -1, false},
      {"V with EP", 5, {5, 1}, {5, 8, 0, 5, true, true, false}, 4.99f, -0.25f, 1.025f, false},
      {"VE slow service without EP", 4, {5, 0}, {4, 8, 0, 5, true, false, true}, 5 - 0.0015f, 0, -1, false},
      {"VE's demand stops at 6", 4, {5, 5.99f}, {5, 8, 0, 5, true, true, false}, 5, 0, 6, false},
      {"III holds the demand", 2, {5, 2}, {5, 8, 0, 5, true, true, false}, 5, -0.005f, 2, false},
      {"VI", 6, {5, 2}, {5, 8, 0, 5, true, true, false}, 5 - 0.072f, -1.2f, -1, true},
      {"the reservoir never above the supply",
       0,
       {5, 0},
       {4, 4.5f, 0, 5, true, false, false},
       4.5f,
       0.5f / 1.8f,
       -1,
       false},
      {"past the last position", 7, {4.2f, 3}, {5, 8, 0, 5, true, true, false}, 4.2f, 0, 3, false},
  };
  for (const Case& c : cases) {
    // A copy, since the step writes the new pressure and demand back into it.
    DriverValveState state = c.state;
    DriverValveOutput out;
    driver_brake_valve_step(out, state, c.position, c.in, 0.05f);
    EXPECT_NEAR(out.equalising, c.equalising, 1e-6) << c.what;
    // The next step starts from the state, so it must hold the very value that was put out.
    EXPECT_EQ(state.equalising, out.equalising) << c.what;
    EXPECT_NEAR(out.rate, c.rate, 1e-6) << c.what;
    EXPECT_NEAR(out.ep_demand, c.demand, 1e-6) << c.what;
    // The second flag bit goes with a demand of 0 or more; the first is set in every case.
    EXPECT_EQ(out.flags, c.demand >= 0 ? 3 : 1) << c.what;
    EXPECT_EQ(out.emergency, c.emergency) << c.what;
  }
  EXPECT_STREQ(driver_valve_label(4), "VE EP service");
  EXPECT_EQ(driver_valve_label(7), nullptr);
}

}  // namespace
}  // namespace tarvelo::simulation
