// tarvelo-train-probe ROOT ROUTE: builds the train view over a route and answers requests about
// its trains, one line of standard input at a time.
#include "tarvelo/tools/train_probe.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_train_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                         std::cerr);
}
