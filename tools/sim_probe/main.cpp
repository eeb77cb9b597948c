// tarvelo-sim-probe [ROOT ROUTE]: answers questions about a route's track network and the track
// models, one line of standard input at a time.
#include "tarvelo/tools/sim_probe.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_sim_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                       std::cerr);
}
