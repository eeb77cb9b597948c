// tarvelo-track-check: reports the track network of an installation's routes, route by route,
// and fails when a strict check fails.
#include "tarvelo/tools/track_check.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_track_check(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
