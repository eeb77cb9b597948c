#pragma once
// The main of a benchmark whose train view reads the player's paths from the settings folder:
// run with a settings folder of its own, so the user's own is never touched.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::bench {

inline int run_in_own_home(int argc, char** argv, const char* name) {
  const tarvelo::test_support::TempDir home(name);
  ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tarvelo::bench
