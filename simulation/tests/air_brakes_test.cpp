// The brake pipe of a train car by car: flows, vents, the emergency wave, the driver's valve
// feed and the distributor scripts within it.
#include "tarvelo/simulation/brakes/air_brakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;

// A train put together by hand for step_air_brakes(): add() appends a car, join() sets the ends
// and the pipe joints, and step() runs the brakes. Cars keep plain pointers into types, so types
// is a deque: emplace_back() leaves references to its earlier elements valid, where a vector could
// move them.
struct AirTrain {
  std::deque<formats::WagonDefinition> types;
  std::vector<TrainCar> cars;
  std::vector<DistributorSlot> slots;
  std::vector<ControllerOutputs> outputs;
  AirBrakeInputs in;

  // The pipe and the auxiliary reservoir both start at 5.0, so a new car is charged and released.
  // The outputs grow along with the cars because both are indexed by car. The first car is named
  // "car0", as the size is read after the type has been appended.
  formats::WagonDefinition& add(formats::WagonType type = formats::WagonType::carriage, float length = 14) {
    formats::WagonDefinition& t = types.emplace_back();
    t.name = "car" + std::to_string(types.size() - 1);
    t.type = type;
    t.length = length;
    t.mass = 50000;
    t.brakes.system = formats::BrakeEquipment::air_single_pipe;
    t.brakes.triple_valve_ratio = 2.5f;
    TrainCar& c = cars.emplace_back();
    c.type = &t;
    c.brake_pipe = c.aux_reservoir = 5.0f;
    outputs.emplace_back();
    return t;
  }
  // Call this after the last add() and before step(), since it sizes the per-car and per-joint
  // tables. It clears has_controller, so a test sets a controller only afterwards. End flags are
  // only added: when the train grows and is joined again, the former last car keeps its rear
  // flags.
  void join() {
    if (!cars.empty()) {
      cars.front().end_flags |= kPipeFront | kValveFront;
      cars.back().end_flags |= kPipeRear | kValveRear;
    }
    in.outputs = &outputs;
    in.has_controller.assign(cars.size(), false);
    in.pipe_connected.clear();
    // Written as j + 1 < size() so that an empty train does not wrap the unsigned count; n cars
    // give n - 1 joints.
    for (size_t j = 0; j + 1 < cars.size(); ++j)
      in.pipe_connected.push_back(pipe_joined(cars[j], cars[j + 1]));
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) step_air_brakes(slots, cars, in, 0.05f);
  }
};

TEST(AirBrakes, SubStepsAndPipeExchange) {
  // 0.05f lies slightly above 0.05, so in double the product is just over 30 and rounds up to 31,
  // while in single precision it rounds to exactly 30 first.
  EXPECT_EQ(air_brake_substeps(0.05f), 30);
  EXPECT_EQ(std::ceil(double{0.05f} * 200 * 3), 31);  // why the count is taken in single precision
  EXPECT_EQ(air_brake_substeps(0), 0);
  EXPECT_EQ(air_brake_substeps(-1), 0);

  // Two 14 m cars without other flows: each moves by a third of the difference in 1/600 s.
  std::vector<TrainCar> cars(2);
  cars[0].brake_pipe = 5.0f;
  cars[1].brake_pipe = 4.0f;
  // Rounding may leave 1/600 s needing two sub-steps, so dt shrinks by the smallest float step
  // until one is enough. With a single exchange the pipes end at 5 - 1/3 and 4 + 1/3.
  float dt = 1.0f / 600;
  while (air_brake_substeps(dt) > 1) dt = std::nextafter(dt, 0.0f);
  std::vector<DistributorSlot> slots;
  AirBrakeInputs in;
  in.pipe_connected = {true};
  step_air_brakes(slots, cars, in, dt);
  EXPECT_NEAR(cars[0].brake_pipe, 4.6667f, 1e-4);
  EXPECT_NEAR(cars[1].brake_pipe, 4.3333f, 1e-4);
}

TEST(AirBrakes, OpenHoseStartsTheEmergencyWave) {
  AirTrain t;
  for (int i = 0; i < 4; ++i) t.add();
  t.cars[2].distributor[2] = 2;  // accelerator off: takes the wave, does not vent
  t.cars[3].distributor[2] = 2;
  t.join();
  // join() has set both front flags; clearing only the valve flag is what starts the emergency at
  // the first car.
  t.cars[0].end_flags = (t.cars[0].end_flags | kPipeFront) & ~kValveFront;
  t.step();
  EXPECT_TRUE(t.slots[0].emergency);
  EXPECT_FALSE(t.slots[2].emergency);
  // Counts the step already run. At one car a step, car 0 reacts in step 1 and car 3 in step 4;
  // the bound of 20 ends the loop if the wave never arrives.
  int steps = 1;
  while (!t.slots[3].emergency && steps < 20) {
    t.step();
    ++steps;
  }
  EXPECT_TRUE(t.slots[3].emergency);
  EXPECT_LE(steps, 4);  // 0.05 s a car
  EXPECT_GT(t.slots[2].vent_time, 0);
  EXPECT_GT(t.cars[3].brake_cylinder, 0);
}

TEST(AirBrakes, VentingByPlugAndKind) {
  struct Case {
    formats::WagonType type;
    uint8_t plug;
    bool vents;
  } cases[] = {
      {formats::WagonType::carriage, 0, true},
      {formats::WagonType::carriage, 2, false},
      {formats::WagonType::freight, 2, true},
  };
  for (const Case& c : cases) {
    AirTrain t;
    t.add(c.type);
    t.cars[0].distributor[2] = c.plug;
    t.join();
    t.step();  // builds the slots
    // The emergency is planted by hand with one second left to vent. That time runs down by 0.05
    // in every case, even where the plug keeps the car from venting.
    t.slots[0].emergency = true;
    t.slots[0].vent_time = 1;
    const float before = t.cars[0].brake_pipe;
    t.step();
    EXPECT_EQ(t.cars[0].brake_pipe < before - 0.5f, c.vents) << int(c.plug);
    EXPECT_NEAR(t.slots[0].vent_time, 0.95f, 1e-4);
  }
}

TEST(AirBrakes, DriverValveFeedsUpToTheMainReservoir) {
  AirTrain t;
  formats::WagonDefinition& loco = t.add(formats::WagonType::engine);
  loco.engine.emplace().main_reservoir_volume = 800;  // litres
  t.add();
  t.join();
  t.in.has_controller[0] = true;
  // The valve asks for 5.0 while the main reservoir holds 3.0, so the pipe cannot rise past 3.0.
  // With 9.0 behind it, the pipe fills over the next 10 s, but no further than the 5.0 asked for.
  for (TrainCar& c : t.cars) c.brake_pipe = c.aux_reservoir = 3.0f;
  t.cars[0].main_reservoir = 3.0f;
  t.outputs[0].equalising = 5.0f;
  t.step(20);
  EXPECT_LE(t.cars[0].brake_pipe, 3.0f);
  t.cars[0].main_reservoir = 9.0f;
  t.step(200);
  EXPECT_GT(t.cars[1].brake_pipe, 4.0f);
  EXPECT_LT(t.cars[0].main_reservoir, 9.0f);
  EXPECT_LE(t.cars[0].brake_pipe, 5.0f + 1e-4f);
}

TEST(AirBrakes, FailingScriptFallsBackOnce) {
  AirTrain t;
  const char* good = "function step(c, dt) end";
  for (int i = 0; i < 5; ++i) {
    formats::WagonDefinition& w = t.add();
    w.brakes.distributor = i == 3 ? "broken.lua" : "quiet.lua";
    // The broken script counts its calls in a global, which outlives each call, and fails on the
    // third. Comparing the whole captured text shows that the message is printed once in three
    // steps.
    w.brake_distributor_text =
        i == 3 ? "n = 0 function step(c, dt) n = n + 1 if n > 2 then error('worn') end end" : good;
  }
  t.types[3].name = "broken-carriage";
  t.join();
  testing::internal::CaptureStderr();
  t.step(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "brakes: broken-carriage: broken.lua:1: worn (the built-in distributor takes over)\n");
  EXPECT_FALSE(t.slots[3].script);
  for (size_t j : {0u, 1u, 2u, 4u}) EXPECT_TRUE(t.slots[j].script) << j;
}

TEST(AirBrakes, SlowScriptIsDroppedAndCarsRebuild) {
  AirTrain t;
  formats::WagonDefinition& w = t.add();
  w.name = "slow-carriage";
  w.brakes.distributor = "slow.lua";
  // Far past the step's share on any machine; on a loaded one it may reach the host's own time
  // limit first, and either way the script is dropped.
  w.brake_distributor_text = "function step(c, dt) local x = 0 for i = 1, 2e7 do x = x + i end end";
  t.add();
  t.join();
  testing::internal::CaptureStderr();
  t.step();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(t.slots[0].script);
  EXPECT_TRUE(err.find("brakes: slow-carriage: the script used more than its share of a step") !=
                  std::string::npos ||
              err.find("the script ran past its time limit") != std::string::npos)
      << err;

  // A third car: every slot starts afresh, the script with it.
  t.slots[1].braking = true;
  // The braking flag set above is a mark that a rebuilt slot loses, so finding it false after the
  // step shows the slot was replaced.
  t.add();
  t.join();
  t.step();
  ASSERT_EQ(t.slots.size(), 3u);
  EXPECT_FALSE(t.slots[1].braking);
}

TEST(AirBrakes, ShownReferenceByKind) {
  AirTrain t;
  t.add(formats::WagonType::freight);
  t.add();
  t.join();
  t.step();
  // A freight car shows its distributor's own reference, a carriage the pressure of its auxiliary
  // reservoir.
  EXPECT_EQ(t.cars[0].distributor_reference, t.slots[0].ref);
  EXPECT_EQ(t.cars[1].distributor_reference, t.cars[1].aux_reservoir);
}

}  // namespace
}  // namespace tarvelo::simulation
