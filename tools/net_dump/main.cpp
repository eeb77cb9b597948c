// tarvelo-net-dump: lists a snapshot file, tells whether writing it back gives the same bytes and
// checks it against a route of an installation.
#include <string>
#include <vector>

#include "tarvelo/tools/net_dump.h"

int main(int argc, char** argv) {
  return tarvelo::tools::run_net_dump(std::vector<std::string>(argv + 1, argv + argc));
}
