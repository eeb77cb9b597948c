// The stand's whole test of a scripted carriage distributor against the built-in one (the
// anchor). Aim: the scripted test under a second.
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/brake_stand.h"
#include "tarvelo/tools/stand_test.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace tarvelo;

// Times run_stand_test as a whole, once with a null script for the built-in valve and once with
// the script loaded from the Lua file, both on the settings that default StandOptions give. The
// script is loaded once before the timed loop, so loading is no part of the figure.
simulation::ValveParams settings() { return tools::stand_settings(tools::StandOptions{}); }

void BM_BuiltInValve(benchmark::State& state) {
  const simulation::ValveParams p = settings();
  for (auto _ : state) benchmark::DoNotOptimize(tools::run_stand_test(p, nullptr));
}
BENCHMARK(BM_BuiltInValve)->Unit(benchmark::kMillisecond);

void BM_ScriptedValve(benchmark::State& state) {
  std::ifstream in(test_support::source_dir() + "/simulation/tests/data/distributor_292.lua");
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto script = simulation::load_brake_script(text.str(), "distributor_292.lua", error);
  // A null script selects the built-in valve in run_stand_test, so going on would time the wrong
  // valve.
  if (!script) {
    state.SkipWithError(error.c_str());
    return;
  }
  const simulation::ValveParams p = settings();
  for (auto _ : state) {
    const tools::StandResult r = tools::run_stand_test(p, script.get());
    if (!r.script_error.empty()) state.SkipWithError(r.script_error.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScriptedValve)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
