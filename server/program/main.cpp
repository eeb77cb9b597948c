// tarvelo-server: the multiplayer server.

#include "tarvelo/server/server_program.h"

int main(int argc, char** argv) {
  return tarvelo::server::run_server(std::vector<std::string>(argv + 1, argv + argc));
}
