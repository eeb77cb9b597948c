// tarvelo-sound-check: reads the sound definitions and world sound files of an installation,
// decodes every sound file they use and prints a summary.
#include "tarvelo/core/help_request.h"
#include "tarvelo/tools/sound_check.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || tarvelo::core::asks_for_help(std::vector<std::string>(argv + 1, argv + argc))) {
    std::cerr << "usage: tarvelo-sound-check <installation root>\n";
    return 2;
  }
  return tarvelo::tools::run_sound_check(argv[1], std::cout);
}
