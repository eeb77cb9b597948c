#pragma once
// The ACE texture tool seen from the menu: where it lies and a bounded run of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::game {

inline constexpr std::uint32_t ace_tool_failed = 0xFFFFFFFFu;  // shown as -1

// "tarvelo-ace" beside the menu, in its "tools" folder, or in the build tree's tools/ace/Release
// two levels up; the first regular file found, else empty.
std::filesystem::path find_ace_tool(const std::filesystem::path& game_folder);

// Runs the tool with the arguments, each one argument, and waits up to `timeout_ms`: its exit code,
// or ace_tool_failed when there is no tool, it did not start or it is still running. A tool still
// running is left to run and collected once it ends.
std::uint32_t run_and_wait(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                           int timeout_ms = 10000);

}  // namespace tarvelo::game
