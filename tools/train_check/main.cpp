// tarvelo-train-check: surveys the consists and rolling stock of an installation, and tests
// trains, brakes and shapes from the command line.
#include "tarvelo/tools/train_check.h"
#include "tarvelo/tools/utf8_arguments.h"

#include <iostream>

int main(int argc, char** argv) {
  tarvelo::tools::use_utf8_console();
  return tarvelo::tools::run_train_check(tarvelo::tools::utf8_arguments(argc, argv), std::cout, std::cerr);
}
