#pragma once
// A display for benchmarks that run the simulator's window: the one given, else an Xvfb of the
// benchmark's own, ended when the program exits.

#include <filesystem>
#include <string>

namespace tarvelo::bench {

// False with the reason when no display can be had.
bool ensure_display(std::string& error);

// A display for the simulator run as a program, its settings and saves in `home` rather than the
// user's, and a quit typed to it after it ended no end of the benchmark; false with the reason
// when no display can be had.
bool ready_for_simulator(const std::filesystem::path& home, std::string& error);

}  // namespace tarvelo::bench
