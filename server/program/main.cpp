// tarvelo-server: the multiplayer server.

#include "tarvelo/core/help_request.h"
#include "tarvelo/server/server_program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Taken even as an option's value: "--route --help" would otherwise look for a route "--help".
  if (tarvelo::core::asks_for_help(args)) return tarvelo::server::server_usage(true);
  return tarvelo::server::run_server(args);
}
