#pragma once
// The settings of the simulator and the menu, kept by the platform's settings store, and the
// window modes that its "window_mode" key names.

#include <optional>
#include <string_view>

#include "tarvelo/platform/settings_store.h"

namespace tarvelo::viewer {

using platform::executable_folder;
using platform::load_settings;
using platform::load_settings_file;
using platform::local_app_data_folder;
using platform::migrate_settings;
using platform::migrate_settings_from;
using platform::parse_settings;
using platform::read_path_setting;
using platform::read_setting;
using platform::save_path_setting;
using platform::save_setting;
using platform::save_setting_in;
using platform::settings_file;
using platform::settings_folder;
using platform::settings_folder_cached;
using platform::settings_folder_from;
using platform::settings_text;
using platform::settings_write_problem;
using platform::settings_write_problem_in;
using platform::SettingsFolderPlaces;
using platform::SettingsMap;

enum class WindowMode { windowed = 0, borderless = 1, fullscreen = 2 };

std::optional<WindowMode> parse_window_mode(std::string_view text);

}  // namespace tarvelo::viewer
