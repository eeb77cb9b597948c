// tarvelo-panel-probe ROOT ROUTE: builds the track control panel over a route, without a window,
// and answers requests about it, one line of standard input at a time.
#include "tarvelo/tools/panel_probe.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_panel_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                         std::cerr);
}
