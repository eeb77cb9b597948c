#pragma once
// Finding the simulator's program and writing its arguments as one command-line text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::game {

// Beside the menu, else two levels up under "viewer" and the menu folder's last name; empty when
// neither is a regular file.
std::filesystem::path find_viewer(const std::filesystem::path& game_folder);
// An argument as the command-line parser of the other desktop reads it back.
std::string quote_argument(std::string_view text);
// The quoted arguments with one space between neighbours.
std::string join_command(const std::vector<std::string>& arguments);
// UTF-8 code points: the bytes that are not continuation bytes.
std::size_t count_characters(std::string_view text);

}  // namespace tarvelo::game
