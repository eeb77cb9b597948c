#pragma once
// The simulator's usage: its modes and options, the capture run's steps among them.

#include <string>

namespace tarvelo::viewer {

std::string viewer_usage();

}  // namespace tarvelo::viewer
