// tarvelo-net-probe OPTIONS: the simulator's network start, then requests about the network game,
// one line of standard input at a time.
#include <iostream>
#include <string>
#include <vector>

#include "tarvelo/tools/net_probe.h"
#include "tarvelo/tools/net_probe_play_client.h"

int main(int argc, char** argv) {
  return tarvelo::tools::run_net_probe(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                       std::cerr, tarvelo::tools::net_probe_play_client());
}
