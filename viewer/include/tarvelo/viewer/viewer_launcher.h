#pragma once
// The simulator's start-up between the command line and the window loop.

#include <string_view>
#include <vector>

namespace tarvelo::viewer {

// The exit code: 0 for a mode other than "--route" and "--shape", 2 for a bad option, a view
// that does not load or content that cannot be located.
int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options);

}  // namespace tarvelo::viewer
