/*
 * Chooses the folder that holds the program's settings and copies existing settings into it. A
 * program folder marked with portable.txt wins, then the per-user data folder, then the program
 * folder unmarked, then the current directory. Settings are copied only on the way into the
 * per-user folder, and the source stays as it was. settings_file goes through the cached folder,
 * so for its callers choice and copying run once per process.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "tarvelo/platform/executable_path.h"
#include "tarvelo/platform/settings_store.h"
#include "tarvelo/platform/user_folders.h"

namespace tarvelo::platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* settings_name = "viewer_state.ini";

fs::path current_directory() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path(".") : here;
}

// Looks at the entry itself, not at what a link points to: a dangling link counts as present.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// An unreadable time becomes the oldest possible, so that candidate sorts last.
fs::file_time_type write_time_or_oldest(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type::min() : time;
}

}  // namespace

fs::path executable_folder() {
  const fs::path program = platform::executable_path();
  if (program.empty()) return current_directory();
  return program.parent_path();
}

fs::path local_app_data_folder() {
  const fs::path data = platform::user_data_folder();
  return data.empty() ? fs::path() : data / "Tarvelo";
}

fs::path settings_folder_from(const SettingsFolderPlaces& places) {
  if (!places.executable_folder.empty() && entry_exists(places.executable_folder / "portable.txt"))
    return places.executable_folder;
  if (!places.local_app_data.empty()) {
    std::error_code ec;
    fs::create_directories(places.local_app_data, ec);
    // Creation errors are not read. This check decides, so a path that cannot be made falls
    // through to the program folder.
    if (fs::is_directory(places.local_app_data, ec)) {
      migrate_settings_from({places.executable_folder, places.current_directory}, places.local_app_data);
      return places.local_app_data;
    }
  }
  return places.executable_folder.empty() ? places.current_directory : places.executable_folder;
}

void migrate_settings_from(const std::vector<fs::path>& candidates, const fs::path& target) {
  std::error_code ec;
  // A settings file already in the target ends the migration, so later starts do not copy over
  // newer values.
  if (entry_exists(target / settings_name)) return;
  std::vector<fs::path> sources;
  for (const fs::path& candidate : candidates) {
    if (candidate.empty() || !entry_exists(candidate / settings_name)) continue;
    if (fs::equivalent(candidate, target, ec)) continue;
    sources.push_back(candidate);
  }
  if (sources.empty()) return;
  // Newest first, and a tie keeps the caller's order. With the program folder's file from 10:00
  // and the current directory's from 12:00, the current directory becomes the only source.
  std::stable_sort(sources.begin(), sources.end(), [](const fs::path& a, const fs::path& b) {
    return write_time_or_oldest(a / settings_name) > write_time_or_oldest(b / settings_name);
  });
  const fs::path& source = sources.front();
  for (const char* name : {settings_name, "imgui.ini"}) {
    if (entry_exists(source / name) && !entry_exists(target / name))
      fs::copy_file(source / name, target / name, fs::copy_options::skip_existing, ec);
  }
  for (const char* name : {"debug_views", "user_paths"}) {
    if (fs::is_directory(source / name, ec))
      fs::copy(source / name, target / name, fs::copy_options::recursive | fs::copy_options::skip_existing,
               ec);
  }
  const std::string line = "settings: copied from " + source.string() + " to " + target.string() + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void migrate_settings(const fs::path& target) {
  migrate_settings_from({executable_folder(), current_directory()}, target);
}

fs::path settings_folder() {
  return settings_folder_from({executable_folder(), local_app_data_folder(), current_directory()});
}

const fs::path& settings_folder_cached() {
  // Fixed at the first call: a later change of the current directory does not move the settings.
  static const fs::path folder = settings_folder();
  return folder;
}

fs::path settings_file() { return settings_folder_cached() / settings_name; }

}  // namespace tarvelo::platform
