// tarvelo-update-probe: answers requests about the updater, one line of standard input at a time.
#include "tarvelo/tools/update_probe.h"

#include <iostream>

int main() { return tarvelo::tools::run_update_probe(std::cin, std::cout); }
