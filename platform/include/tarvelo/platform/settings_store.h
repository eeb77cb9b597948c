#pragma once
// The settings of the simulator and the menu: one text file, "viewer_state.ini", of key=value
// lines in the settings-and-log folder, read whole and written whole at every save.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

using SettingsMap = std::map<std::string, std::string>;

// The folder of "portable.txt" (beside the program), else the per-user data folder (created and
// filled by a first-start migration), else the program's folder, else the working directory.
std::filesystem::path settings_folder();
// settings_folder() computed once for the process.
const std::filesystem::path& settings_folder_cached();
std::filesystem::path settings_file();

SettingsMap load_settings();
std::optional<std::string> read_setting(std::string_view key);
// False when the file could not be rewritten, or when the setting cannot be stored: a line break
// in the key or the value, or an "=" in the key; the file is then left as it was.
bool save_setting(std::string_view key, std::string_view value);
std::filesystem::path read_path_setting(std::string_view key);

// Why the settings folder cannot keep what is saved in it (a folder that cannot be written, or a
// settings file that is a folder), looked at once for the process; empty when saving works. The
// first time it is not empty it is said on standard error, with what follows for the run.
const std::string& settings_write_problem();
// The same test on a given folder, every time it is called; nothing is printed.
std::string settings_write_problem_in(const std::filesystem::path& folder);
bool save_path_setting(std::string_view key, const std::filesystem::path& path);

std::filesystem::path executable_folder();
// The per-user data folder joined with "Tarvelo"; empty when there is none.
std::filesystem::path local_app_data_folder();
void migrate_settings(const std::filesystem::path& target);

// The same operations on given folders and files.
struct SettingsFolderPlaces {
  std::filesystem::path executable_folder;
  std::filesystem::path local_app_data;
  std::filesystem::path current_directory;
};
std::filesystem::path settings_folder_from(const SettingsFolderPlaces& places);
// Copies the newest of the candidates' settings into the target once; the line goes to stdout.
void migrate_settings_from(const std::vector<std::filesystem::path>& candidates,
                           const std::filesystem::path& target);
SettingsMap parse_settings(std::string_view text);
std::string settings_text(const SettingsMap& settings);
SettingsMap load_settings_file(const std::filesystem::path& file);
// Rewrites the file with the key set, under a lock on a file beside it, through a temporary file
// renamed over it: a reader never sees half a file and overlapping saves keep each other's keys.
bool save_setting_in(const std::filesystem::path& file, std::string_view key, std::string_view value);

}  // namespace tarvelo::platform
