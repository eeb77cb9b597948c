#pragma once
// Tests that save settings: the process's settings folder is a fresh temporary one, chosen before
// the first use of the settings store, and each test starts from an empty file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer::testing {

// Removed when the test process ends.
inline const std::filesystem::path& isolated_data_home() {
  static const test_support::TempDir home("tarvelo-settings");
  [[maybe_unused]] static const int named = ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  return home.path();
}

// Removes the settings file; returns its path.
inline std::filesystem::path empty_settings() {
  isolated_data_home();
  const std::filesystem::path file = settings_file();
  std::filesystem::remove(file);
  return file;
}

inline void write_settings(const std::string& text) {
  std::ofstream(empty_settings(), std::ios::binary) << text;
}

inline std::string settings_text_now() {
  std::ifstream in(settings_file(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Chosen before any test runs.
inline const bool settings_isolated = (isolated_data_home(), true);

}  // namespace tarvelo::viewer::testing
