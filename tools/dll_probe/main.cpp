// tarvelo-dll-probe [--host PATH] ROOT ROUTE: the DLL bridge and native train plug-ins over a
// route's content, one request a line on standard input and one answer a line.
#include <iostream>
#include <string>
#include <vector>

#include "tarvelo/tools/dll_probe.h"

int main(int argc, char** argv) {
  return tarvelo::tools::run_dll_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                       std::cerr);
}
