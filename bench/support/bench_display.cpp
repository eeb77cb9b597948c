/*
 * Gives the benchmarks an X display and a home folder of their own. The display is settled once
 * per process and its outcome kept; ready_for_simulator builds on it and then redirects the
 * environment that child programs inherit.
 */
#include "bench_display.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>

#include "server_process.h"

namespace tarvelo::bench {

namespace {

pid_t display_server = -1;

}  // namespace

bool ensure_display(std::string& error) {
  static std::string failure;
  // The lambda runs on the first call only, so a failed start is not tried again: later calls
  // return the same false and the same reason.
  static const bool ready = [] {
    if (const char* display = std::getenv("DISPLAY"); display && *display) return true;
    // Kept to the end: its destructor would wait for a quit that Xvfb does not read.
    auto* server = new ServerProcess();
    if (!server->start("/usr/bin/Xvfb",
                       {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, failure))
      return false;
    std::size_t from = 0;
    // With -displayfd 1 Xvfb writes the number it chose to its output, so a line of digits alone
    // is taken as the display.
    const auto number = server->wait_for(
        [](const std::string& line) {
          return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        },
        from, std::chrono::seconds(30));
    if (!number) {
      failure = "Xvfb gave no display";
      return false;
    }
    ::setenv("DISPLAY", (":" + *number).c_str(), 1);
    display_server = server->pid();
    std::atexit([] { ::kill(display_server, SIGTERM); });
    return true;
  }();
  error = failure;
  return ready;
}

bool ready_for_simulator(const std::filesystem::path& home, std::string& error) {
  if (!ensure_display(error)) return false;
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace tarvelo::bench
