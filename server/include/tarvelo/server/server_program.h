#pragma once
// The server program: command line, start-up, the tick loop and the console reader.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelo::server {

struct ConsoleQueue {
  std::mutex mutex;
  std::vector<std::string> lines;
};

extern std::atomic<bool> stop_requested;
// The handler of SIGINT and SIGTERM: it only sets the stop flag.
void request_stop(int signal);

// The arguments without the program name; the exit code.
int run_server(const std::vector<std::string>& args);

// The usage text: asked for ("--help"), on standard output with exit code 0; otherwise on standard
// error with the exit code of a refused command line, 2.
int server_usage(bool asked = false);

}  // namespace tarvelo::server
