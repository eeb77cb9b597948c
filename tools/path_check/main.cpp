// tarvelo-path-check: drives a consist along a route's paths with the route's signals, traffic
// control and speed limits live, or reports one junction or the paths' ways against planned ones.
#include "tarvelo/tools/path_check.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_path_check(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                        std::cerr);
}
