// One step of the realistic brake pipe for 60 cars, each with a Luau carriage distributor,
// against the same train on the built-in distributors (the anchor).
#include "tarvelo/simulation/brakes/air_brakes.h"
#include "tarvelo/test_support/paths.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace tarvelo;

// Builds a 60-car train once per benchmark run, then times single calls of step_air_brakes on it
// with a step of 0.05. The train is not rebuilt between iterations, so each step starts from the
// state the last one left in its cars and slots. Both benchmarks go through run and differ only in
// the flag, which makes Train attach the Lua text to each wagon type.
std::string script_text() {
  std::ifstream in(test_support::source_dir() + "/simulation/tests/data/distributor_292.lua");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Train {
  // A deque keeps its elements in place while it grows at the back, so the address stored in
  // c.type stays good.
  std::deque<formats::WagonDefinition> types;
  std::vector<simulation::TrainCar> cars;
  std::vector<simulation::DistributorSlot> slots;
  std::vector<simulation::ControllerOutputs> outputs;
  simulation::AirBrakeInputs in;

  explicit Train(bool scripted) {
    const std::string text = scripted ? script_text() : std::string();
    for (int i = 0; i < 60; ++i) {
      formats::WagonDefinition& t = types.emplace_back();
      t.name = "carriage";
      t.type = formats::WagonType::carriage;
      t.length = 24;
      t.mass = 50000;
      t.brakes.system = formats::BrakeEquipment::air_single_pipe;
      t.brakes.triple_valve_ratio = 2.5f;
      if (scripted) {
        t.brakes.distributor = "distributor_292.lua";
        t.brake_distributor_text = text;
      }
      simulation::TrainCar& c = cars.emplace_back();
      c.type = &t;
      c.brake_pipe = c.aux_reservoir = 5.0f;
      outputs.emplace_back();
    }
    // Points into this same object: a copied Train would still refer to the first one's outputs.
    in.outputs = &outputs;
    in.has_controller.assign(cars.size(), false);
    // One entry per coupling, so 60 cars have 59.
    in.pipe_connected.assign(cars.size() - 1, true);
    cars.front().end_flags |= simulation::car_flags::kPipeFront | simulation::car_flags::kValveFront;
    cars.back().end_flags |= simulation::car_flags::kPipeRear | simulation::car_flags::kValveRear;
    cars.front().brake_pipe = 4.3f;  // an application under way
  }
};

void run(benchmark::State& state, bool scripted) {
  Train t(scripted);
  for (auto _ : state) {
    simulation::step_air_brakes(t.slots, t.cars, t.in, 0.05f);
    benchmark::DoNotOptimize(t.cars.back().brake_cylinder);
  }
  // Train leaves slots empty, so front() relies on the steps having filled it.
  if (scripted && !t.slots.front().script) state.SkipWithError("the scripts were dropped");
}

void BM_AirBrakesScripted(benchmark::State& state) { run(state, true); }
void BM_AirBrakesBuiltIn(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_AirBrakesScripted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirBrakesBuiltIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
