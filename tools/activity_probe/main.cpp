// tarvelo-activity-probe FILE: plays an activity file over a scripted world, without a window,
// and answers requests about it, one line of standard input at a time.
#include "tarvelo/tools/activity_probe.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_activity_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                            std::cout, std::cerr);
}
