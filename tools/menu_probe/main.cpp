// tarvelo-menu-probe FOLDER: builds the game menu whose program folder is FOLDER, without a window,
// and answers requests about it, one line of standard input at a time.
#include <iostream>
#include <string>
#include <vector>

#include "tarvelo/tools/menu_probe.h"

int main(int argc, char** argv) {
  return tarvelo::tools::run_menu_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                        std::cerr);
}
