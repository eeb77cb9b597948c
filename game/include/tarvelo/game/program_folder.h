#pragma once
// Where the menu runs from and where the updater keeps its files.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::game {

// The folder of the running program; from `first_argument` when the system cannot say.
std::filesystem::path program_folder(const char* first_argument);
// The settings folder joined with "update", and "old_files.txt" in it.
std::filesystem::path update_download_folder();
std::filesystem::path old_files_list_path();
// Starts a program in its own folder and leaves it running; false when it did not start.
bool start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace tarvelo::game
