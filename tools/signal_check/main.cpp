// tarvelo-signal-check: checks the signal configuration, scripts and world signals of an
// installation's routes, compares the scripts' listing with RTS's, runs the signals live, or
// looks into signal shapes.
#include "tarvelo/tools/signal_check.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_signal_check(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                          std::cerr);
}
