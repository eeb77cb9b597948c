// tarvelo-brake-stand: tests one air distributor, built in or scripted, on a simulated stand and
// prints what it measured.
#include "tarvelo/tools/brake_stand.h"
#include "tarvelo/tools/utf8_arguments.h"

#include <iostream>

int main(int argc, char** argv) {
  tarvelo::tools::use_utf8_console();
  return tarvelo::tools::run_brake_stand(tarvelo::tools::utf8_arguments(argc, argv), std::cout, std::cerr);
}
