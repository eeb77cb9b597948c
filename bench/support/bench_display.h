#pragma once
// A display for benchmarks that run the simulator's window: the one given, else an Xvfb of the
// benchmark's own, ended when the program exits.

#include <string>

namespace tarvelo::bench {

// False with the reason when no display can be had.
bool ensure_display(std::string& error);

}  // namespace tarvelo::bench
