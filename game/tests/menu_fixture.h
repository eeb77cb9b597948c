#pragma once
// A settings folder of the test process's own, and small RTS folders written on the spot.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::game::testing {

// The store's folder is fixed for the process at its first use: this is set before main.
inline const test_support::TempDir& settings_home() {
  static const test_support::TempDir home("menu-settings");
  return home;
}

inline void write_file(const std::filesystem::path& file, const std::string& text = "") {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// An empty settings file, then the given keys.
inline void reset_settings() {
  std::error_code ignored;
  std::filesystem::remove(viewer::settings_file(), ignored);
}

inline void set(std::string_view key, std::string_view value) {
  viewer::save_setting_in(viewer::settings_file(), key, value);
}

}  // namespace tarvelo::game::testing
