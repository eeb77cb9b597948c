// tarvelo_asset_dump: shows how an installation's content file system finds a shape, texture,
// library or train file, a shape description or a world tile, and what the readers make of it;
// or surveys the lamps of a route's world.
#include "tarvelo/tools/asset_dump.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return tarvelo::tools::run_asset_dump(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
